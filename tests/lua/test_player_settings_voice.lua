-- The voice_rate setting as heard: with no speech daemon reachable the
-- engine's own voice speaks, recorded at the sink, at the speed set.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local WORDS = "one two three four five six seven eight"

speech.mode("gone")
local sr = kiv.screen_reader()

-- How long the line is heard at `rate` words a minute.
local function heard_at(rate)
  t.ok(kiv.set_setting("voice_rate", rate), "voice_rate " .. rate)
  local rec = audio.record()
  t.ok(sr:speak_any(WORDS), "spoken")
  -- Eight words at 80 a minute take 6 s, and espeak-ng draws them out a little.
  kiv.rest(9)
  return rec:stop().active_duration
end

t.case("the built-in voice speaks at the speed set, from the next line on", function()
  local slow, normal, fast = heard_at(80), heard_at(175), heard_at(450)
  local what = string.format("heard %.2f s at 80, %.2f s at 175, %.2f s at 450 words a minute", slow, normal, fast)
  t.ok(fast > 0.3, "heard at all: " .. what)
  t.ok(slow > normal * 1.5 and normal > fast * 1.5, what)
end)

t.done()
