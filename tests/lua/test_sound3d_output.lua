-- test_sound3d_output.lua: where kiv.sound3d puts its sounds, as recorded from
-- the audio sink: with the HRTF off and on, stereo files unpositioned, and
-- Allegro's sounds playing at the same time.
local t = require("testlib")
local audio = require("audiolib")

local AMP = 0.5
audio.tone("tone.wav", {freq = 1000, seconds = 0.5, amplitude = AMP})
audio.tone("stereo.wav", {freq = 1000, seconds = 0.5, amplitude = AMP, channels = 2})
audio.tone("low.wav", {freq = 440, seconds = 1, amplitude = AMP})

local s = kiv.sound3d()
t.ok(s:load("tone.wav"), "load")
t.ok(s:set_listener_ori(0, 1, 0, 0, 0, 1), "listener faces +y, +z up")
t.ok(s:set_listener_coords(0, 0, 0), "listener at the origin")
s.loops = true

-- Plays `snd` at `pos` for `seconds` while recording; returns the measurement.
local function heard(snd, pos, seconds)
  t.ok(snd:set_coords(pos[1], pos[2], pos[3]), "set_coords")
  return audio.capture(function()
    t.ok(snd:play(), "play")
    kiv.rest(seconds or 0.5)
    snd:stop()
  end)
end

local SILENT = 0.002 -- rms of a channel that plays nothing

t.case("HRTF off: a source on the right sounds only right, on the left only left", function()
  t.ok(s:set_hrtf(false, ""), "HRTF off")
  local right = heard(s, {1, 0, 0})
  t.ok(right.right.rms > 0.1 and right.left.rms < SILENT,
    string.format("right: left %.4f right %.4f", right.left.rms, right.right.rms))
  t.near(right.right.frequency, 1000, 3, "the tone")
  local left = heard(s, {-1, 0, 0})
  t.ok(left.left.rms > 0.1 and left.right.rms < SILENT,
    string.format("left: left %.4f right %.4f", left.left.rms, left.right.rms))
  local ahead = heard(s, {0, 5, 0})
  t.near(audio.db(ahead.right.rms / ahead.left.rms), 0, 0.5, "ahead: both ears alike (dB)")
end)

t.case("HRTF on: the near ear is the louder", function()
  t.ok(s:set_hrtf(true, ""), "HRTF on, OpenAL Soft's choice of data set")
  local right = heard(s, {1, 0, 0})
  local left = heard(s, {-1, 0, 0})
  local r_db = audio.db(right.right.rms / right.left.rms)
  local l_db = audio.db(left.left.rms / left.right.rms)
  t.ok(right.left.rms > SILENT, "the HRTF feeds the far ear too")
  t.ok(r_db > 3, string.format("source right: right ear louder by %.1f dB", r_db))
  t.ok(l_db > 3, string.format("source left: left ear louder by %.1f dB", l_db))
  t.ok(s:set_hrtf(false, ""), "HRTF off again")
  local off = heard(s, {1, 0, 0})
  t.ok(off.left.rms < SILENT, "off again: the left ear is silent")
end)

t.case("a stereo file plays unpositioned", function()
  local st = kiv.sound3d()
  t.ok(st:load("stereo.wav"), "load stereo")
  local m = heard(st, {1, 0, 0})
  t.ok(m.left.rms > 0.05, "left channel heard: " .. m.left.rms)
  t.near(audio.db(m.right.rms / m.left.rms), 0, 0.5, "both channels alike (dB)")
end)

t.case("an Allegro sound and a 3D sound are heard together", function()
  kiv.game_window("kiv sound3d output", false)
  local flat = kiv.sound()
  t.ok(flat:load("low.wav", ""), "kiv.sound load")
  flat.pan = -100
  t.ok(s:set_coords(1, 0, 0), "3D sound on the right")
  local m = audio.capture(function()
    t.ok(flat:play(), "kiv.sound plays")
    t.ok(s:play(), "sound3d plays")
    kiv.rest(0.6)
    s:stop()
    flat:stop()
  end)
  t.ok(m.left.rms > 0.05 and m.right.rms > 0.05,
    string.format("both channels sound: left %.4f right %.4f", m.left.rms, m.right.rms))
  t.near(m.left.frequency, 440, 3, "left: the Allegro sound")
  t.near(m.right.frequency, 1000, 3, "right: the 3D sound")
end)

-- Under Windows the voices are DirectSound's, which stay open and which Wine
-- names otherwise: there only what is heard is checked.
local pulse_voices = package.config:sub(1, 1) == "/"

local game_streams = audio.game_streams

-- The 3D tone on the right, HRTF off, as OpenAL Soft has always put it at the
-- sink: the right channel's rms at each effects level (the listener's gain).
local level_cases = {
  { "at full effects level the 3D sound keeps its level", 100, 0.3536 },
  { "the effects level turns the 3D sound down as before", 40, 0.0445 },
}
for _, c in ipairs(level_cases) do
  t.case(c[1], function()
    t.ok(kiv.set_setting("effects_volume", c[2]), "effects_volume " .. c[2])
    t.ok(s:set_hrtf(false, ""), "HRTF off")
    local m = heard(s, {1, 0, 0}, 1)
    local off = audio.db(m.right.rms / c[3])
    t.ok(math.abs(off) <= 1, string.format("right at %.4f rms, %.2f dB from its level", m.right.rms, off))
    t.ok(m.left.rms < SILENT, "the left ear is silent")
    t.ok(kiv.set_setting("effects_volume", 100), "effects_volume back")
  end)
end

-- The output rests after 5 s with nothing playing on it (Linux).
local QUIET_BEFORE_REST = 5

t.case("a 3D sound longer than the rest's wait plays to its end on the one stream", function()
  local held = kiv.sound()
  t.ok(held:load("low.wav", ""), "a sound loads, and stays silent")
  t.ok(s:set_coords(1, 0, 0), "3D sound on the right")
  local rec = audio.record()
  t.ok(s:play(), "sound3d plays")
  kiv.rest(QUIET_BEFORE_REST + 2)
  local streams, voices = game_streams(), audio.voices_at_server()
  s:stop()
  local m = rec:stop()
  if pulse_voices then
    t.eq(streams, 1, "the game's streams at the server")
    t.eq(voices, 1, "the one stream is the engine's voice, kept awake")
  end
  t.ok(audio.time_above(m, 0.05, "right") > QUIET_BEFORE_REST + 1,
    string.format("heard %.2f s of the 3D sound", audio.time_above(m, 0.05, "right")))
  held = nil
  collectgarbage()
end)

t.case("a rested output opens again for a 3D sound", function()
  local held = kiv.sound()
  t.ok(held:load("low.wav", ""), "a sound loads")
  t.ok(held:play() and held:stop(), "a play wakes the output")
  if pulse_voices then t.eq(game_streams(), 1, "one stream while awake") end
  kiv.rest(QUIET_BEFORE_REST + 1.5)
  if pulse_voices then t.eq(game_streams(), 0, "the output rests") end
  local m = heard(s, {1, 0, 0}, 1)
  t.ok(m.right.rms > 0.1, string.format("3D sound heard at %.4f rms", m.right.rms))
  held = nil
  collectgarbage()
end)

-- Each entry plays one looping tone on that mixer while the 3D sound plays.
local stream_cases = {
  { "a 3D sound and an effect share one stream", { "" }, 1 },
  { "a 3D sound, an effect and music: music keeps its own", { "", "music" }, 2 },
}
for _, c in ipairs(stream_cases) do
  t.case(c[1], function()
    local playing = {}
    for _, mixer in ipairs(c[2]) do
      local f = kiv.sound()
      t.ok(f:load("low.wav", mixer), "tone loads on '" .. mixer .. "'")
      f.loops = true
      f.pan = -100
      t.ok(f:play(), "tone plays on '" .. mixer .. "'")
      playing[#playing + 1] = f
    end
    t.ok(s:set_coords(1, 0, 0), "3D sound on the right")
    local rec = audio.record()
    t.ok(s:play(), "sound3d plays")
    kiv.rest(1)
    local streams = game_streams()
    s:stop()
    for _, f in ipairs(playing) do f:stop() end
    local m = rec:stop()
    if pulse_voices then t.eq(streams, c[3], "the game's streams at the server") end
    t.near(m.right.frequency, 1000, 3, "right: the 3D sound")
    playing = nil
    collectgarbage()
    collectgarbage()
  end)
end

t.done()
