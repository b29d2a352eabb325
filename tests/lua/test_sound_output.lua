-- test_sound_output.lua: what kiv.sound really sends to the audio sink: pan,
-- gain, pitch, looping, one file played twice at once, named mixers.
local t = require("testlib")
local audio = require("audiolib")

local AMP = 0.5 -- fixture amplitude
local SINE_RMS = AMP / math.sqrt(2)
audio.tone("tone.wav", {freq = 440, seconds = 0.5, amplitude = AMP})
audio.tone("short.wav", {freq = 440, seconds = 0.3, amplitude = AMP})

-- Allegro's pan of an engine pan value: sign(p) * (1 - 10^(-|p|/20)).
local function allegro_pan(p)
  local r = 1 - 10 ^ (-math.abs(p) / 20)
  return p < 0 and -r or r
end

-- A mono sample at Allegro pan a comes out at sqrt(1 -+ a) / 2 per channel.
local function channel_levels(p, gain_db)
  local a, g = allegro_pan(p), 10 ^ ((gain_db or 0) / 20)
  return SINE_RMS * g * math.sqrt(1 - a) / 2, SINE_RMS * g * math.sqrt(1 + a) / 2
end

local function near_level(actual, expected, what)
  t.near(actual, expected, math.max(expected * 0.03, 0.002), what)
end

-- Plays s to its end (or for `seconds`) while recording the sink.
local function capture(s, seconds)
  return audio.capture(function()
    t.ok(s:play(), "play")
    if seconds then
      kiv.rest(seconds)
    else
      t.ok(t.wait_until(function() return not s.playing end, 10), "sound ends")
    end
  end)
end

local function loaded(file, mixer)
  local s = kiv.sound()
  t.ok(s:load(file, mixer or ""), "load " .. file)
  return s
end

t.case("pan law on the output, from full left to full right", function()
  local s = loaded("tone.wav")
  for _, p in ipairs({-100, -20, -6, 0, 6, 20, 100}) do
    s.pan = p
    local m = capture(s)
    local l, r = channel_levels(p)
    near_level(m.left.rms, l, "left at pan " .. p)
    near_level(m.right.rms, r, "right at pan " .. p)
    local louder = m.left.rms > m.right.rms and m.left or m.right
    t.near(louder.frequency, 440, 4, "frequency at pan " .. p)
  end
end)

t.case("a reload starts at Allegro's own centre: the stored pan is not re-applied", function()
  local s = loaded("tone.wav")
  s.pan = -100
  t.ok(s:load("tone.wav", ""), "reload")
  t.eq(s.pan, -100, "reported pan")
  local m = capture(s)
  t.near(m.left.rms, m.right.rms, 0.002, "both channels alike")
  near_level(m.left.rms, SINE_RMS / 2, "centre level")
end)

t.case("gain -6 dB halves the level; -100 dB is silence", function()
  local s = loaded("tone.wav")
  local full = capture(s)
  s.gain = -6
  local half = capture(s)
  t.near(half.left.rms / full.left.rms, 10 ^ (-6 / 20), 0.02, "left ratio")
  t.near(half.right.rms / full.right.rms, 10 ^ (-6 / 20), 0.02, "right ratio")
  s.gain = -100
  local quiet = capture(s)
  t.ok(quiet.left.peak < 0.001 and quiet.right.peak < 0.001, "silent at -100 dB")
end)

t.case("pitch 50 halves the frequency and doubles the length", function()
  local s = loaded("tone.wav")
  local normal = capture(s)
  s.pitch = 50
  local slow = capture(s)
  t.near(normal.left.frequency, 440, 4, "normal frequency")
  t.near(slow.left.frequency, 220, 3, "half frequency")
  t.near(normal.sounding_duration, 0.5, 0.04, "normal length")
  t.near(slow.sounding_duration, 1.0, 0.05, "double length")
  s.pitch = 200
  local fast = capture(s)
  t.near(fast.left.frequency, 880, 8, "double frequency")
end)

t.case("a looping sound keeps playing until stopped", function()
  local s = loaded("short.wav")
  s.loops = true
  local m = audio.capture(function()
    t.ok(s:play(), "play")
    kiv.rest(1.3)
    t.ok(s.playing, "still playing after four loops")
    t.ok(s:stop(), "stop")
    t.eq(s.playing, false, "stopped")
  end, {tail = 0.3})
  t.ok(m.active_duration > 1.2, "sounded through the loops: " .. m.active_duration)
  local last = m.windows[#m.windows]
  t.ok(last.left < 0.001 and last.right < 0.001, "silent after stop")
  -- Levels stay up across the loop points (every 0.3 s). A gap there dips
  -- at each of them; an output starved by a busy machine dips somewhere,
  -- once, for a moment, and rarely on a loop point.
  local dipped = {}
  for _, w in ipairs(m.windows) do
    local at = w.t - m.active_start
    local point = math.floor(at / 0.3 + 0.5) * 0.3
    if point > 0 and point < 1.2 and math.abs(at - point) <= 0.02 and w.left < SINE_RMS / 2 * 0.8 then
      dipped[string.format("%.1f s", point)] = string.format("%.3f s: %.4f", at, w.left)
    end
  end
  local dips = {}
  for _, text in pairs(dipped) do dips[#dips + 1] = text end
  t.ok(#dips <= 1, "no gap at the loop points: " .. table.concat(dips, ", "))
end)

t.case("two sounds of one file play at the same time", function()
  local a, b = loaded("tone.wav"), loaded("tone.wav")
  a.pan, b.pan = -100, 100
  local m = audio.capture(function()
    t.ok(a:play() and b:play(), "both start")
    t.ok(a.playing and b.playing, "both playing")
    t.wait_until(function() return not a.playing and not b.playing end, 10)
  end)
  local l = channel_levels(-100)
  near_level(m.left.rms, l, "left: the first")
  near_level(m.right.rms, l, "right: the second")
end)

t.case("a sound on a named mixer is heard like one on the default mixer", function()
  local s = loaded("tone.wav", "music")
  local m = capture(s)
  near_level(m.left.rms, SINE_RMS / 2, "left")
  near_level(m.right.rms, SINE_RMS / 2, "right")
  local other = loaded("tone.wav", "effects")
  other.gain = -6
  local m2 = capture(other)
  t.near(m2.left.rms / m.left.rms, 10 ^ (-6 / 20), 0.02, "its own gain applies")
end)

t.case("a paused sound is silent and resumes where it stopped", function()
  local s = loaded("tone.wav")
  local m = audio.capture(function()
    t.ok(s:play(), "play")
    kiv.rest(0.2)
    t.ok(s:pause(), "pause")
    kiv.rest(0.5)
    t.ok(s:play(), "resume")
    t.wait_until(function() return not s.playing end, 10)
  end)
  -- Sounding time is the sound's own length; the pause shows as a gap.
  t.near(audio.time_above(m), 0.5, 0.05, "sounding time")
  t.ok(m.active_duration > 0.9, "gap of the pause: " .. m.active_duration)
end)

-- Under Windows the voices are DirectSound's, which stay open and which Wine
-- names otherwise: there only what is heard is checked.
local pulse_voices = package.config:sub(1, 1) == "/"

t.case("with nothing playing the effects' voice closes; music plays on, and a paused sound resumes", function()
  local music = loaded("tone.wav", "music")
  music.loops, music.pan = true, -100
  local s = loaded("tone.wav")
  s.pan = 100
  local m = audio.capture(function()
    t.ok(music:play(), "music")
    t.ok(s:play(), "play")
    if pulse_voices then t.eq(audio.voices_at_server(), 2, "music and effects each have a voice") end
    kiv.rest(0.2)
    t.ok(s:pause(), "pause")
    -- The engine's waits let the voice go after 5 s with nothing playing.
    if pulse_voices then
      t.ok(t.wait_until(function() return audio.voices_at_server() == 1 end, 10), "the effects' voice closed")
    else
      kiv.rest(6)
    end
    t.ok(music.playing, "the music still plays")
    t.ok(s:play(), "resume")
    if pulse_voices then t.eq(audio.voices_at_server(), 2, "the effects' voice is back") end
    t.ok(t.wait_until(function() return not s.playing end, 10), "the paused sound ends")
    music:stop()
  end, {tail = 0.2})
  local left_gaps, first, last = 0, nil, nil
  for _, w in ipairs(m.windows) do
    if w.left > 0.01 then
      first, last = first or w.t, w.t
    end
  end
  for _, w in ipairs(m.windows) do
    if first and w.t > first and w.t < last and w.left <= 0.01 then left_gaps = left_gaps + 1 end
  end
  t.near(audio.time_above(m, 0.01, "right"), 0.5, 0.05, "the whole sound is heard, before and after the pause")
  t.ok(last - first > 5, "music through the rest: " .. (last - first) .. " s")
  t.ok(left_gaps <= 1, "no break in the music: " .. left_gaps .. " silent windows")
end)

t.done()
