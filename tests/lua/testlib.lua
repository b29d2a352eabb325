-- testlib.lua: the small test library of the Lua-level tests run by kiv-run
-- under tests/harness/kivtest.py. It prints one closing "N passed, M failed".
--
--   local t = require("testlib")
--   t.case("name", function() t.eq(1 + 1, 2, "sum") end)
--   t.done()

local t = {}
local passed, failed = 0, 0
local current = nil

local function describe(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

-- A case runs at once; an error or failed check inside it fails the case.
function t.case(name, fn)
  current = name
  local ok, err = xpcall(fn, debug.traceback)
  if ok then
    passed = passed + 1
    print("ok     " .. name)
  else
    failed = failed + 1
    print("FAILED " .. name .. "\n  " .. tostring(err))
  end
  current = nil
end

function t.fail(message) error(message, 2) end

function t.ok(cond, what)
  if not cond then error("not true: " .. (what or "?"), 2) end
end

function t.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what or "value", describe(expected), describe(actual)), 2)
  end
end

function t.near(actual, expected, tolerance, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    error(string.format("%s: expected %s +- %s, got %s", what or "value", tostring(expected),
      tostring(tolerance), describe(actual)), 2)
  end
end

-- fn must raise an error whose text contains `text` (plain match).
function t.raises(fn, text, what)
  local ok, err = pcall(fn)
  if ok then error((what or "call") .. ": expected an error containing " .. describe(text), 2) end
  if text and not string.find(tostring(err), text, 1, true) then
    error(string.format("%s: expected an error containing %s, got %s", what or "call", describe(text),
      describe(tostring(err))), 2)
  end
end

-- A list's values sorted and joined with ",": for lists whose order is not
-- fixed, such as a folder's entries.
function t.sorted(list)
  local copy = {}
  for i, v in ipairs(list) do copy[i] = v end
  table.sort(copy)
  return table.concat(copy, ",")
end

-- A file's bytes, or nil when it cannot be read.
function t.read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end

function t.write_file(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- The tables an engine object's or namespace's metatable looks names up in
-- (methods, getters, setters): the upvalues of its __index and __newindex.
function t.lookup_tables(mt)
  local up = {}
  for _, f in ipairs({ mt.__index, mt.__newindex }) do
    local k = 1
    while debug.getupvalue(f, k) do
      local n, v = debug.getupvalue(f, k)
      up[n] = v
      k = k + 1
    end
  end
  return up
end

function t.done()
  print(string.format("%d passed, %d failed", passed, failed))
end

-- ---- the private desktop ------------------------------------------------

-- Runs a shell command and returns its standard output.
function t.sh(cmd)
  local p = assert(io.popen(cmd, "r"))
  local out = p:read("*a")
  p:close()
  return out
end

-- Runs a shell command in the background after `delay` seconds, so that it
-- acts while the engine blocks (a menu run, get_chars, a blocking playback).
function t.later(delay, cmd)
  os.execute(string.format("(sleep %.3f; %s) >/dev/null 2>&1 &", delay, cmd))
end

-- A shell snippet that waits until `text` is spoken after what was said so
-- far, or 60 s, so that a missed text fails the case rather than hanging it.
function t.said_cmd(text)
  return t.said_times_cmd(t.speech_mark(), text, 1)
end

-- A shell snippet that waits until `text` has been spoken `times` times after
-- the mark (t.speech_mark) was taken.
function t.said_times_cmd(mark, text, times)
  local quote = function(s) return "'" .. s:gsub("'", "'\\''") .. "'" end
  -- As the speech server writes it: one line, with \, \n, \r and \t escaped.
  local escapes = { ["\\"] = "\\\\", ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t" }
  text = text:gsub("[\\\n\r\t]", escapes)
  return string.format("for i in $(seq 1200); do [ \"$(tail -n +%d %s | grep -cxF %s)\" -ge %d ] && break; " ..
    "sleep 0.05; done", mark.line, quote(mark.log), quote("speak\t" .. text), times)
end

-- A shell snippet that sends `keys` one at a time, each held 0.2 s once the
-- one before it has been answered with a new spoken text (counted from the
-- mark): a menu or message that is slow to answer under load gets its keys at
-- a player's pace, never in a burst, and a loop that polls key_pressed sees
-- each one. A key with no answer after 5 s is sent again, once, and noted in
-- KIV_TEST_DIR/resent.txt, so a lost key shows in the case's failure. The
-- last key is sent without waiting for an answer: it usually ends the menu.
-- Where t.step_keys_cmd notes the keys it sent again.
local function resent_path() return (os.getenv("KIV_TEST_DIR") or "/tmp") .. "/resent.txt" end

function t.step_keys_cmd(mark, keys)
  local names = {}
  for name in keys:gmatch("%S+") do names[#names + 1] = name end
  local said = string.format("$(tail -n +%d '%s' | grep -c '^speak\t')", mark.line, mark.log)
  local resent = resent_path()
  local function press(name) return string.format("xdotool keydown %s sleep 0.2 keyup %s", name, name) end
  local parts = {}
  for i, name in ipairs(names) do
    if i == #names then
      parts[#parts + 1] = press(name)
    else
      parts[#parts + 1] = string.format("n=%s; %s; " ..
        "for i in $(seq 100); do [ %s -gt $n ] && break; sleep 0.05; done; " ..
        "if [ %s -le $n ]; then echo 'resent %s' >> '%s'; %s; " ..
        "for i in $(seq 600); do [ %s -gt $n ] && break; sleep 0.05; done; fi",
        said, press(name), said, said, name, resent, press(name), said)
    end
  end
  return table.concat(parts, "; ")
end

-- A shell snippet that presses `key` (held 0.2 s), then waits until the
-- speech log holds a cancel more than before it (counted from the mark), or
-- 5 s: for a key answered by silence alone.
function t.cancel_key_cmd(mark, key)
  local cancels = string.format("$(tail -n +%d '%s' | grep -cx cancel)", mark.line, mark.log)
  return string.format("n=%s; xdotool keydown %s sleep 0.2 keyup %s; " ..
    "for i in $(seq 100); do [ %s -gt $n ] && break; sleep 0.05; done", cancels, key, key, cancels)
end

-- Keys noted as sent again by t.step_keys_cmd since the last call, or nil.
function t.take_resent()
  local path = resent_path()
  local text = t.read_file(path)
  os.remove(path)
  if text and text ~= "" then return (text:gsub("\n$", ""):gsub("\n", ", ")) end
  return nil
end

-- Where the speech log stands now, for t.said_times_cmd.
function t.speech_mark()
  local log = assert(os.getenv("KIV_SPEECH_LOG"), "no speech server in this session")
  local f = io.open(log, "rb")
  local said = 0
  if f then
    for _ in f:lines() do said = said + 1 end
    f:close()
  end
  return { log = log, line = said + 1 }
end

-- Runs cmd in the background once `text` is spoken: for keys that must reach
-- a menu or viewer that is already listening, however slow the machine.
function t.when_said(text, cmd)
  t.later(0, t.said_cmd(text) .. "; " .. cmd)
end

-- Polls fn every 5 ms until it returns a true value or `timeout` seconds pass.
function t.wait_until(fn, timeout)
  local waited = 0
  while waited < (timeout or 5) do
    local v = fn()
    if v then return v end
    kiv.rest(0.005)
    waited = waited + 0.005
  end
  return nil
end

local wid = nil

-- The game window's id, found by its title and given the keyboard focus.
function t.window(title)
  if wid then return wid end
  local out = t.sh(string.format("timeout 10 xdotool search --sync --limit 1 --name '^%s$' 2>/dev/null", title))
  wid = out:match("(%d+)")
  assert(wid, "game window '" .. title .. "' not found")
  os.execute("xdotool windowfocus --sync " .. wid .. " >/dev/null 2>&1")
  return wid
end

-- xdotool with the given arguments, run to its end.
function t.xdo(args)
  return os.execute("xdotool " .. args .. " >/dev/null 2>&1")
end

-- Real key strokes into the focused window: t.keys("a b BackSpace Return").
function t.keys(names)
  t.xdo("key --delay 30 " .. names)
end

-- The same, `delay` seconds from now, while the engine blocks.
function t.keys_later(delay, names)
  t.later(delay, "xdotool key --delay 60 " .. names)
end

-- Keys held one after another, `delay` seconds from now: for loops that poll
-- key_pressed, which miss a tap whose press and release come between polls.
-- Names may be combinations ("shift+c").
function t.hold_keys_later(delay, names)
  local steps = {}
  for name in names:gmatch("%S+") do
    steps[#steps + 1] = string.format("keydown %s sleep 0.12 keyup %s sleep 0.12", name, name)
  end
  t.later(delay, "xdotool " .. table.concat(steps, " "))
end

-- Lets Allegro's event thread deliver what X has sent.
function t.settle(seconds)
  kiv.rest(seconds or 0.15)
end

-- The clipboard's text as another client sees it.
function t.clipboard()
  return t.sh("timeout 5 xclip -o -selection clipboard 2>/dev/null")
end

return t
