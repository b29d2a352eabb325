-- The engine's own voice plays through the engine's one audio output: while
-- it speaks and an effect plays, the game holds no stream of its own for the
-- voice at the sound server, and the voice is heard at full scale as it
-- always was, whatever the player's effects level.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local LONG = "This sentence is long enough to be heard while the tone plays, one two three four five."
local SHORT = "Seven eight nine ten"

-- The level of SHORT as the engine's voice has always played it (espeak-ng's
-- samples at full scale, mono on both channels), over its active part.
local VOICE_RMS = 0.1105

local game_streams = audio.game_streams

speech.mode("gone")
local sr = kiv.screen_reader()
t.eq(sr:sd_is_available(), false, "no daemon: the engine's own voice speaks")
audio.tone("tone.wav", {freq = 440, seconds = 1})

-- Each mixer name plays one looping tone while the voice speaks LONG.
local stream_cases = {
  { "the voice and an effect share one stream", { "" }, 1 },
  { "the voice, an effect and music: music keeps its own", { "", "music" }, 2 },
}
for _, c in ipairs(stream_cases) do
  t.case(c[1], function()
    local playing = {}
    for _, mixer in ipairs(c[2]) do
      local s = kiv.sound()
      t.ok(s:load("tone.wav", mixer), "tone loads on '" .. mixer .. "'")
      s.loops = true
      t.ok(s:play(), "tone plays on '" .. mixer .. "'")
      playing[#playing + 1] = s
    end
    local rec = audio.record()
    t.eq(sr:speak_any_interrupt(LONG), true, "speak")
    kiv.rest(1)
    local streams = game_streams()
    for _, s in ipairs(playing) do s:stop() end
    sr:speak_any_interrupt(" ")
    local m = rec:stop()
    t.eq(streams, c[3], "the game's streams at the server")
    t.ok(m.active_duration > 0.5, "something was heard")
    playing = nil
    collectgarbage()
    collectgarbage()
  end)
end

-- effects_volume 40 is 18 dB down: a voice wrongly on the effects would fall by it.
local level_cases = {
  { "at full effects level the voice is heard as it always was", 100 },
  { "the effects level does not turn the voice down", 40 },
}
for _, c in ipairs(level_cases) do
  t.case(c[1], function()
    t.ok(kiv.set_setting("effects_volume", c[2]), "effects_volume " .. c[2])
    local effect = kiv.sound() -- a game holds sounds while it speaks
    t.ok(effect:load("tone.wav", ""), "a sound loads")
    local rec = audio.record()
    t.eq(sr:speak_any_interrupt(SHORT), true, "speak")
    kiv.rest(3)
    local m = rec:stop()
    t.ok(m.active_duration > 0.5, "speech heard for " .. m.active_duration .. " s")
    local off = audio.db(m.left.rms / VOICE_RMS)
    t.ok(math.abs(off) <= 1, string.format("voice at %.4f rms, %.2f dB from its level", m.left.rms, off))
    t.ok(math.abs(audio.db(m.right.rms / m.left.rms)) <= 0.5, "both channels alike")
    t.ok(kiv.set_setting("effects_volume", 100), "effects_volume back")
    effect = nil
    collectgarbage()
  end)
end

-- The output's voice rests after 5 s with nothing playing on it (Linux).
local QUIET_BEFORE_REST = 5

t.case("speech longer than the rest's wait plays to its end", function()
  local held = kiv.sound()
  t.ok(held:load("tone.wav", ""), "a sound loads, and stays silent")
  local words = {}
  for i = 1, 30 do words[i] = "word" end
  local rec = audio.record()
  t.eq(sr:speak_any_interrupt(table.concat(words, " ")), true, "speak")
  kiv.rest(QUIET_BEFORE_REST + 3)
  sr:speak_any_interrupt(" ")
  local m = rec:stop()
  t.ok(m.active_duration > QUIET_BEFORE_REST + 1,
    string.format("heard %.2f s of speech", m.active_duration))
  held = nil
  collectgarbage()
end)

t.case("a rested output opens again for speech", function()
  local held = kiv.sound()
  t.ok(held:load("tone.wav", ""), "a sound loads")
  t.ok(held:play() and held:stop(), "a play wakes the output")
  local awake = game_streams() -- music's voice, once made, never rests
  kiv.rest(QUIET_BEFORE_REST + 1.5)
  t.eq(game_streams(), awake - 1, "the output rests")
  local rec = audio.record()
  t.eq(sr:speak_any_interrupt(SHORT), true, "speak")
  kiv.rest(3)
  local m = rec:stop()
  t.ok(m.active_duration > 0.5, "speech heard for " .. m.active_duration .. " s")
  held = nil
  collectgarbage()
end)

t.done()
