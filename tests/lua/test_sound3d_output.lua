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

t.done()
