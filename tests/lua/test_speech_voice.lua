-- The engine's own voice: with no speech daemon reachable, speech is rendered
-- by the engine and played into the harness's audio sink, where it is recorded.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local LONG = "This sentence is long enough to be cut short, one two three four five."

speech.mode("gone")
local sr = kiv.screen_reader()

t.case("with no daemon the engine's voice takes the text", function()
  t.eq(audio.voices_at_server(), 1, "the first reader opened the engine's voice before any text")
  t.eq(sr:sd_is_available(), false, "sd available")
  t.eq(sr:speak_any(""), true, "blank text taken")
  t.eq(#speech.events(), 0, "nothing reached a daemon")
end)

local full = 0

t.case("speak_any is heard in full", function()
  local rec = audio.record()
  t.eq(sr:speak_any(LONG), true, "speak_any")
  kiv.rest(5)
  local m = rec:stop()
  full = m.active_duration
  t.ok(full > 1.5, "speech heard for " .. full .. " s")
  t.ok(m.left.rms > 0.01 and m.right.rms > 0.01, "both channels carry speech")
  t.ok(m.left.peak < 1.0, "not clipped")
end)

t.case("a second speak_any waits for the first", function()
  local rec = audio.record()
  t.eq(sr:speak_any(LONG), true, "first")
  t.eq(sr:speak_any("and then these words as well"), true, "second")
  kiv.rest(7)
  local m = rec:stop()
  t.ok(m.active_duration > full + 1, string.format("heard %.2f s, the first alone %.2f s", m.active_duration, full))
end)

local interrupts = {
  { "speak_any_interrupt cuts the utterance and speaks", function() return sr:speak_any_interrupt("Stop") end },
  { "an interrupt with blank text only silences", function() return sr:speak_any_interrupt("  ") end },
}
for _, c in ipairs(interrupts) do
  t.case(c[1], function()
    local rec = audio.record()
    t.eq(sr:speak_any(LONG), true, "speak_any")
    kiv.rest(0.8)
    t.eq(c[2](), true, "interrupt")
    kiv.rest(2)
    local m = rec:stop()
    t.ok(m.active_duration > 0.5, "the start was heard")
    t.ok(m.active_duration < full * 0.6,
      string.format("heard %.2f s of an utterance of %.2f s", m.active_duration, full))
  end)
end

t.case("the voice is released with the last reader and opened again", function()
  sr = nil
  collectgarbage()
  collectgarbage()
  sr = kiv.screen_reader()
  local rec = audio.record()
  t.eq(sr:speak_any("Again"), true, "speak_any")
  kiv.rest(1.5)
  local m = rec:stop()
  t.ok(m.active_duration > 0.2, "speech heard after a teardown")
end)

t.done()
