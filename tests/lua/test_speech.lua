-- Speech through the reader's walk to the harness's SSIP server, which records
-- every text and cancel in the order it received them.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local ffi = require("ffi")
pcall(ffi.cdef, "int usleep(unsigned int usec);")
local function sleep(seconds) ffi.C.usleep(math.floor(seconds * 1e6)) end

local function wait_until(fn, timeout)
  for _ = 1, math.floor((timeout or 5) / 0.01) do
    if fn() then return true end
    sleep(0.01)
  end
  return fn()
end

local function expect(events, expected, what)
  local got = speech.describe(events)
  local want = {}
  for _, e in ipairs(expected) do
    want[#want + 1] = e == "cancel" and "cancel" or ("speak " .. string.format("%q", e))
  end
  t.eq(got, table.concat(want, ", "), what or "transcript")
end

local sr = kiv.screen_reader()

t.case("the back-ends of other platforms are not running and speak nothing", function()
  t.eq(audio.voices_at_server(), 0, "with the daemon there, the engine's own voice stays closed")
  speech.reset()
  for _, name in ipairs({ "jaws", "nvda", "sa", "dolphin", "wineyes", "sapi", "vo" }) do
    t.eq(sr[name .. "_is_available"](sr), false, name .. " available")
    t.eq(sr["speak_" .. name](sr, "hello"), false, "speak_" .. name)
    t.eq(sr["speak_" .. name .. "_interrupt"](sr, "hello"), false, "speak_" .. name .. "_interrupt")
  end
  t.eq(sr:sd_is_available(), true, "sd available")
  t.eq(sr:speak_sd("marker"), true, "speak_sd")
  expect(speech.wait(1), { "marker" }, "only the daemon spoke")
end)

t.case("speak_any queues and speak_any_interrupt cancels first, in call order", function()
  speech.reset()
  t.eq(sr:speak_any("Start game"), true, "speak_any")
  t.eq(sr:speak_any("Options"), true, "speak_any")
  t.eq(sr:speak_any_interrupt("Quit"), true, "speak_any_interrupt")
  t.eq(sr:speak_sd_interrupt("Help"), true, "speak_sd_interrupt")
  t.eq(sr:speak_sd("Back"), true, "speak_sd")
  expect(speech.wait(7), { "Start game", "Options", "cancel", "Quit", "cancel", "Help", "Back" })
end)

t.case("text reaches the daemon as UTF-8", function()
  local cases = {
    { "plain", "plain" },
    { "valid UTF-8 unchanged", "na\195\175ve caf\195\169 \226\130\172" },
    { "Latin-1 bytes widened", "caf\233", "caf\195\169" },
    { "a stray continuation byte", "a\128b", "a\194\128b" },
    { "a truncated sequence", "x\226\130", "x\195\162\194\130" },
    { "an overlong form", "\192\175", "\195\128\194\175" },
    { "an encoded surrogate", "\237\160\128", "\195\173\194\160\194\128" },
    { "all of the upper half", "\255\254", "\195\191\195\190" },
    { "ends at a NUL byte", "before\0after", "before" },
    { "line breaks and leading dots", ".one\r\n.two\nthree", ".one\r\n.two\nthree" },
  }
  speech.reset()
  local want = {}
  for _, c in ipairs(cases) do
    t.eq(sr:speak_any(c[2]), true, c[1])
    want[#want + 1] = c[3] or c[2]
  end
  local texts = speech.texts()
  for _ = 1, 300 do
    if #texts >= #want then break end
    sleep(0.01)
    texts = speech.texts()
  end
  for i, c in ipairs(cases) do
    t.eq(texts[i], want[i], c[1])
  end
  t.eq(#texts, #want, "texts recorded")
end)

t.case("empty and blank text is never sent; an interrupt still cancels", function()
  speech.reset()
  t.eq(sr:speak_any(""), true, "empty")
  t.eq(sr:speak_any("  \t\r\n"), true, "blank")
  t.eq(sr:speak_sd(" "), true, "blank to sd")
  t.eq(sr:speak_any_interrupt(""), true, "empty interrupt")
  t.eq(sr:speak_sd_interrupt("\n"), true, "blank interrupt to sd")
  t.eq(sr:speak_any("\0hidden"), true, "NUL first")
  t.eq(sr:speak_any("still talking"), true, "after blank text")
  expect(speech.wait(3), { "cancel", "cancel", "still talking" })
end)

t.case("readers share one connection; the last one closes it and a new one reopens", function()
  speech.reset()
  local second = kiv.screen_reader()
  t.eq(second:speak_any("from the second"), true, "second reader")
  second = nil
  collectgarbage()
  collectgarbage()
  t.eq(sr:speak_any("first still speaks"), true, "first reader after the second went")
  speech.wait(2)
  sr = nil
  collectgarbage()
  collectgarbage()
  sr = kiv.screen_reader()
  t.eq(sr:sd_is_available(), true, "available after a teardown")
  t.eq(sr:speak_any("after teardown"), true, "speaks after a teardown")
  t.eq(speech.texts()[1], "from the second", "the second reader spoke")
  expect(speech.wait(3), { "from the second", "first still speaks", "after teardown" })
end)

t.case("a daemon that restarts between two calls gets the next text", function()
  speech.reset()
  t.eq(sr:speak_any("before restart"), true, "before")
  speech.wait(1)
  speech.mode("gone")
  speech.mode("normal")
  t.eq(sr:speak_any("after restart"), true, "after")
  expect(speech.wait(2), { "before restart", "after restart" })
end)

t.case("a daemon that goes away: the engine's voice takes over until it is back", function()
  speech.reset()
  speech.mode("gone")
  -- The first text may still be queued for the lost connection; then the
  -- daemon counts as gone and the walk reaches the engine's voice.
  for i = 1, 20 do
    t.eq(sr:speak_any_interrupt("while gone " .. i), true, "speak_any while gone")
  end
  t.ok(wait_until(function() return not sr:sd_is_available() end, 10), "sd reported unavailable")
  t.eq(sr:speak_sd("to nobody"), false, "speak_sd while gone")
  t.eq(sr:speak_any("engine voice"), true, "speak_any while gone")
  speech.mode("normal")
  t.ok(wait_until(function() return sr:sd_is_available() end, 15), "sd back")
  speech.reset()
  t.eq(sr:speak_any("daemon again"), true, "speak_any after return")
  expect(speech.wait(1), { "daemon again" })
end)

t.case("a daemon that stops answering never holds up the caller", function()
  speech.reset()
  t.eq(sr:speak_any("answered"), true, "before")
  speech.wait(1)
  speech.mode("silent")
  -- Far more than the queue holds: every call returns at once.
  for i = 1, 500 do
    t.eq(sr:speak_any((i % 2 == 0) and ("queued " .. i) or ""), true, "call " .. i)
    if i % 3 == 0 then sr:speak_any_interrupt("interrupt " .. i) end
  end
  t.ok(wait_until(function() return not sr:sd_is_available() end, 10), "sd reported unavailable")
  t.eq(sr:speak_any("engine voice meanwhile"), true, "speak_any while the daemon hangs")
  -- Leaving the mode drops the hung connection: the worker reconnects.
  speech.mode("normal")
  t.ok(wait_until(function() return sr:sd_is_available() end, 15), "sd back")
  speech.reset()
  t.eq(sr:speak_any("recovered"), true, "after")
  local ev = speech.wait(1)
  for _ = 1, 300 do
    if speech.texts()[#speech.texts()] == "recovered" then break end
    sleep(0.01)
  end
  local texts = speech.texts()
  t.eq(texts[#texts], "recovered", "last text")
  t.ok(#ev >= 1, "recorded")
end)

t.done()
