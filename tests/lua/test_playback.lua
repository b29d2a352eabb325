-- test_playback.lua: background playback, blocking playback and fades, as heard.
local t = require("testlib")
local audio = require("audiolib")

local AMP = 0.5
local CENTRE = AMP / math.sqrt(2) / 2 -- rms per channel of a centred mono tone
audio.tone("tone.wav", {freq = 440, seconds = 0.5, amplitude = AMP})
audio.tone("second.wav", {freq = 440, seconds = 1, amplitude = AMP})
audio.tone("low.wav", {freq = 220, seconds = 0.6, amplitude = AMP})

local function log_text() return t.read_file("errors.log") or "" end

t.case("play_sound plays the whole file in the background", function()
  local m = audio.capture(function()
    t.eq(kiv.play_sound("tone.wav"), true, "started")
    kiv.rest(0.7)
  end)
  t.near(m.sounding_duration, 0.5, 0.04, "length")
  t.near(m.left.rms, CENTRE, CENTRE * 0.03, "left level")
  t.near(m.left.frequency, 440, 4, "frequency")
end)

t.case("background sounds overlap", function()
  local m = audio.capture(function()
    t.ok(kiv.play_sound("tone.wav"), "first")
    t.ok(kiv.play_sound("low.wav"), "second")
    kiv.rest(0.8)
  end)
  -- 440 Hz and 220 Hz at once: the mixture's rms is sqrt(2) times either's.
  local sum, n = 0, 0
  for _, w in ipairs(m.windows) do
    if w.t > m.active_start + 0.1 and w.t < m.active_start + 0.4 then sum, n = sum + w.left ^ 2, n + 1 end
  end
  t.near(math.sqrt(sum / n), CENTRE * math.sqrt(2), CENTRE * 0.1, "both heard together")
end)

-- kiv-run logs every failed load of a sound; play_sound adds nothing to it.
t.case("play_sound of a missing or corrupt file is false and logs only the failed load", function()
  t.write_file("corrupt.wav", "RIFF....WAVEfmt nonsense")
  local before = log_text()
  t.eq(kiv.play_sound("missing.wav"), false, "missing")
  t.eq(kiv.play_sound("corrupt.wav"), false, "corrupt")
  t.eq(log_text(), before .. "Could not load sound file missing.wav: missing.\n"
    .. "Could not load sound file corrupt.wav: no decoder reads it.\n", "log")
end)

t.case("many background sounds: finished ones are purged while new ones play", function()
  for _ = 1, 30 do t.ok(kiv.play_sound("tone.wav"), "started") end
  kiv.rest(0.6)
  local m = audio.capture(function()
    t.ok(kiv.play_sound("tone.wav"), "one more after the others finished")
    kiv.rest(0.7)
  end)
  t.near(m.left.rms, CENTRE, CENTRE * 0.03, "a single sound's level")
end)

t.case("play_sound_wait returns when the sound has ended", function()
  local rec = audio.record()
  kiv.play_sound_wait("second.wav")
  local m = rec:stop({tail = 0})
  t.ok(m.active_duration > 0.85, "the whole second was played before returning: " .. m.active_duration)
end)

t.case("play_sound_wait_loaded plays a loaded sound to its end", function()
  local s = kiv.sound()
  t.ok(s:load("second.wav", ""), "load")
  s.gain = -6
  local rec = audio.record()
  kiv.play_sound_wait_loaded(s)
  local m = rec:stop({tail = 0})
  t.eq(s.playing, false, "ended")
  t.ok(m.active_duration > 0.85, "played through: " .. m.active_duration)
  t.near(m.left.rms, CENTRE * 10 ^ (-6 / 20), CENTRE * 0.04, "its gain kept")
end)

t.case("play_sound_wait failures: their log lines, nothing played", function()
  local before = log_text()
  local m = audio.capture(function()
    kiv.play_sound_wait("absent.wav") -- a name not loaded before: a failure is logged once
    kiv.play_sound_wait_loaded(kiv.sound())
  end)
  t.eq(log_text(), before .. "Could not load sound file absent.wav: missing.\n" -- the failed load, in kiv-run
    .. "Could not load sound absent.wav.\nCould not play sound file.\n", "log")
  t.eq(m.active_duration, 0, "silence")
end)

t.case("fade from -20 to 0 dB over 1 s ramps the level up, then stops", function()
  local s = kiv.sound()
  t.ok(s:load("second.wav", ""), "load")
  s.loops = true
  s.gain = -20
  local m = audio.capture(function()
    t.ok(s:play(), "play")
    kiv.fade_extended(s, -20, 0, 1)
  end, {tail = 0.3})
  t.eq(s.playing, false, "stopped at the end")
  t.near(s.gain, 0, 0.001, "ends at 0 dB")
  -- Level over each tenth of the ramp, from -20 dB up to 0 dB. Tenths of the
  -- measured length, and silent windows left out, so that a busy machine
  -- stretching the fade's sleeps or starving the output for a moment does
  -- not read as a wrong ramp.
  local steps, tenth = {}, m.active_duration / 10
  for i = 0, 9 do
    local sum, n = 0, 0
    for _, w in ipairs(m.windows) do
      if w.t >= m.active_start + i * tenth and w.t < m.active_start + (i + 1) * tenth and w.left > CENTRE * 0.01 then
        sum, n = sum + w.left, n + 1
      end
    end
    steps[#steps + 1] = n > 0 and audio.db(sum / n / CENTRE) or steps[#steps]
  end
  t.near(steps[1], -19, 1.5, "starts near -20 dB")
  t.near(steps[10], -1, 1.5, "ends near 0 dB")
  t.near((steps[5] + steps[6]) / 2, -10, 4, "halfway up at half time")
  for i = 2, #steps do
    t.ok(steps[i] > steps[i - 1] - 1, "never falls back, step " .. i)
  end
  t.ok(m.active_duration > 0.9, "lasts the fade's time: " .. m.active_duration)
  local last = m.windows[#m.windows]
  t.ok(last.left < 0.001, "silent after the fade")
end)

t.case("kiv.fade goes from 0 to -50 dB over 2.5 s and stops", function()
  local s = kiv.sound()
  t.ok(s:load("second.wav", ""), "load")
  s.loops = true
  t.ok(s:play(), "play")
  local m = audio.capture(function() kiv.fade(s) end, {tail = 0.2})
  t.eq(s.playing, false, "stopped")
  t.near(s.gain, -50, 0.01, "ends at -50 dB")
  t.near(m.windows[math.floor(m.active_start * 100) + 3].left, CENTRE, CENTRE * 0.1, "starts at full level")
  -- The level falls evenly in dB: above -25 dB for about 25/45 of the time
  -- it stays above -45 dB, however long a busy machine makes the fade.
  local above_25 = audio.time_above(m, CENTRE * 10 ^ (-25 / 20))
  local above_45 = audio.time_above(m, CENTRE * 10 ^ (-45 / 20))
  t.ok(above_45 > 2, "audible for most of the 2.5 s: " .. above_45)
  t.near(above_25 / above_45, 25 / 45, 0.1, "halfway down at half time")
end)

t.case("fade of a sound holding nothing runs and changes nothing", function()
  local s = kiv.sound()
  kiv.fade_extended(s, -10, 0, 0.05)
  t.eq(s.gain, 0, "gain")
  t.eq(s.playing, false, "playing")
end)

t.done()
