-- speechlib.lua: what the engine said, as the harness's speech server heard it.
--
--   local speech = require("speechlib")
--   speech.reset()
--   menu:run_extended(...)
--   local ev = speech.wait(2, 5)    -- {kind="cancel"}, {kind="speak", text="Start"}
--   speech.texts()                  -- {"Start"}
--
-- The server (tests/harness/fake_ssip.py) appends one line per event to the
-- file named by KIV_SPEECH_LOG. speech.mode(name) switches it into one of its
-- failure modes ("normal", "silent", "gone") and returns once it is in force.

local speech = {}

local log_path = os.getenv("KIV_SPEECH_LOG")

-- Not kiv.rest: that needs the Allegro system, which speech tests may not install.
local sleep
do
  local ok, ffi = pcall(require, "ffi")
  if ok then
    pcall(ffi.cdef, "int usleep(unsigned int usec);")
    sleep = function(seconds) ffi.C.usleep(math.floor(seconds * 1e6)) end
  else
    sleep = function(seconds) os.execute(string.format("sleep %.3f", seconds)) end
  end
end

local escapes = { n = "\n", r = "\r", t = "\t", ["\\"] = "\\" }

local function unescape(s)
  return (s:gsub("\\(.)", function(c) return escapes[c] or c end))
end

function speech.available()
  return log_path ~= nil
end

-- Every recorded event in order: {kind="speak", text=...} or {kind="cancel"}.
function speech.events()
  assert(log_path, "no speech server in this session (KIV_SPEECH_LOG unset)")
  local f = io.open(log_path, "rb")
  if not f then return {} end
  local data = f:read("*a")
  f:close()
  local out = {}
  -- Only whole lines: the server may be writing the last one.
  for line in data:gmatch("([^\n]*)\n") do
    if line == "cancel" then
      out[#out + 1] = { kind = "cancel" }
    elseif line:sub(1, 6) == "speak\t" then
      out[#out + 1] = { kind = "speak", text = unescape(line:sub(7)) }
    end
  end
  return out
end

-- The spoken texts alone, in order.
function speech.texts()
  local out = {}
  for _, e in ipairs(speech.events()) do
    if e.kind == "speak" then out[#out + 1] = e.text end
  end
  return out
end

-- Waits until at least n events are recorded (or timeout seconds, default 5,
-- pass); returns the events either way.
function speech.wait(n, timeout)
  local waited, limit = 0, timeout or 5
  local ev = speech.events()
  while #ev < n and waited < limit do
    sleep(0.01)
    waited = waited + 0.01
    ev = speech.events()
  end
  return ev
end

-- The events once nothing new has come for `quiet` seconds (default 0.3):
-- speech may reach the server after the call that made it has returned.
function speech.settled(quiet)
  local ev, still = speech.events(), 0
  while still < (quiet or 0.3) do
    sleep(0.05)
    local now = speech.events()
    if #now == #ev then still = still + 0.05 else ev, still = now, 0 end
  end
  return ev
end

-- The spoken texts of speech.settled(quiet), in order.
function speech.settled_texts(quiet)
  local out = {}
  for _, e in ipairs(speech.settled(quiet)) do
    if e.kind == "speak" then out[#out + 1] = e.text end
  end
  return out
end

-- Forgets everything recorded so far.
function speech.reset()
  assert(log_path, "no speech server in this session (KIV_SPEECH_LOG unset)")
  local f = assert(io.open(log_path, "wb"))
  f:close()
end

-- One line per event ("speak Start", "cancel"), for messages of failed checks.
function speech.describe(events)
  local parts = {}
  for _, e in ipairs(events or speech.events()) do
    parts[#parts + 1] = e.kind == "speak" and ("speak " .. string.format("%q", e.text)) or e.kind
  end
  return table.concat(parts, ", ")
end

local mode_seq = 0

-- Puts the server into a failure mode and waits until it is in force.
function speech.mode(name)
  assert(log_path, "no speech server in this session (KIV_SPEECH_LOG unset)")
  mode_seq = mode_seq + 1
  local seq = tostring(os.time()) .. "-" .. mode_seq
  -- Written aside and renamed, so the server never reads half a line.
  local f = assert(io.open(log_path .. ".mode.tmp", "wb"))
  f:write(seq .. " " .. name .. "\n")
  f:close()
  assert(os.rename(log_path .. ".mode.tmp", log_path .. ".mode"))
  for _ = 1, 1000 do
    local a = io.open(log_path .. ".mode.ack", "rb")
    if a then
      local got = a:read("*l")
      a:close()
      if got == seq then return true end
    end
    sleep(0.01)
  end
  error("speech server did not take mode " .. name)
end

return speech
