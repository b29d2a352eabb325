-- test_sound_formats.lua: the common sound formats through kiv.sound, the
-- sound pool and kiv.sound3d, each a tone of a known length made by ffmpeg
-- here; heard at the sink for that length; broken files of each kind refused
-- with one log line each.
local t = require("testlib")
local audio = require("audiolib")

t.ok(kiv.game_window("kiv sound formats test", false), "window opened")
audio.awake()
local dir = os.getenv("KIV_TEST_DIR") or "."
local SECONDS = 0.6

-- name, ffmpeg's output options (the input: a 440 Hz mono sine at 44.1 kHz)
local FORMATS = {
  { "s24.wav", "-c:a pcm_s24le" },
  { "s32.wav", "-c:a pcm_s32le" },
  { "f32.wav", "-c:a pcm_f32le" },
  { "alaw.wav", "-c:a pcm_alaw -ar 8000" },
  { "mulaw.wav", "-c:a pcm_mulaw -ar 8000" },
  { "tone.mp3", "-c:a libmp3lame -b:a 128k" },
  { "tone.aiff", "-c:a pcm_s16be" },
  { "tone.au", "-c:a pcm_s16be" },
  { "adts.aac", "-c:a aac -f adts" },
  { "tone.m4a", "-c:a aac" },
  { "surround.wav", "-c:a pcm_s16le -af 'pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0'" },
  { "r48k.mp3", "-c:a libmp3lame -ar 48000" },
}

local function at(name) return dir .. "/" .. name end

for _, f in ipairs(FORMATS) do
  local out = t.sh(string.format("ffmpeg -nostdin -v error -y -f lavfi"
    .. " -i sine=frequency=440:sample_rate=44100:duration=%g,volume=0.5 %s %q 2>&1", SECONDS, f[2], at(f[1])))
  t.ok((t.read_file(at(f[1])) or ""):len() > 100, "ffmpeg made " .. f[1] .. ": " .. out)
end

-- The three ways to play a file; each returns whether it started and a
-- function telling whether it still plays.
local PLAYERS = {
  { "kiv.sound", function(path)
    local s = kiv.sound()
    if not s:load(path, "") then return false end
    return s:play(), function() return s.playing end
  end },
  { "kiv.sound_pool", function(path)
    local pool = kiv.sound_pool(2)
    local slot = pool:play_stationary(path, false)
    return slot >= 0, function() return pool:sound_is_playing(slot) end
  end },
  { "kiv.sound3d", function(path)
    local s = kiv.sound3d()
    if not s:load(path) then return false end
    return s:play(), function() return s.playing end
  end },
}

t.case("every format plays for its length, in 2D, in a pool and in 3D", function()
  local wrong = {}
  for _, f in ipairs(FORMATS) do
    for _, p in ipairs(PLAYERS) do
      local started
      local m = audio.capture(function()
        local playing
        started, playing = p[2](at(f[1]))
        if started then t.wait_until(function() return not playing() end, 5) end
      end)
      if not started then
        wrong[#wrong + 1] = string.format("%s through %s: did not start", f[1], p[1])
      elseif math.abs(m.sounding_duration - SECONDS) > 0.05 then
        wrong[#wrong + 1] = string.format("%s through %s: heard %.3f s", f[1], p[1], m.sounding_duration)
      end
      collectgarbage()
    end
  end
  t.eq(table.concat(wrong, "\n"), "", "formats that did not play for " .. SECONDS .. " s")
end)

t.case("the 2D sounds keep the file's rate and mix 5.1 down to both sides", function()
  local s = kiv.sound()
  t.ok(s:load(at("r48k.mp3"), ""), "48 kHz loads")
  -- Allegro's pitch ceiling is 2^30 / the sample's rate, in percent.
  s.pitch = 1e12
  t.near(s.pitch, 100 * 2 ^ 30 / 48000, 1e-6, "the sample is at 48 kHz")
  local surround = kiv.sound()
  t.ok(surround:load(at("surround.wav"), ""), "5.1 loads")
  local m = audio.capture(function()
    surround:play()
    t.wait_until(function() return not surround.playing end, 5)
  end)
  t.ok(m.left.rms > 0.05 and m.right.rms > 0.05, string.format("both sides: left %.3f right %.3f", m.left.rms,
    m.right.rms))
  t.near(m.left.frequency, 440, 4, "the tone")
end)

t.case("broken files of each kind fail cleanly, one log line each", function()
  local function log_lines() return select(2, (t.read_file("errors.log") or ""):gsub("\n", "\n")) end
  local garbage = string.rep("this is no sound at all; ", 200)
  local wrong = {}
  for _, f in ipairs(FORMATS) do
    local good = t.read_file(at(f[1]))
    local broken = {
      { "truncated_" .. f[1], good:sub(1, 12) },
      { "garbage_" .. f[1], good:sub(1, 4) .. garbage },
    }
    for _, b in ipairs(broken) do
      local path = at(b[1])
      t.write_file(path, b[2])
      local before = log_lines()
      local keeper = kiv.sound() -- keeps the cache, and its memory of the failure
      local sound_loads = keeper:load(path, "")
      local lines_after_sound = log_lines() - before
      local slot = kiv.sound_pool(1):play_stationary(path, false)
      local lines_after_pool = log_lines() - before - lines_after_sound
      -- The 3D decoder takes an audio stream without a frame (a broken ADTS
      -- file still has one) for an empty sound: silence, not a failure.
      local s3d = kiv.sound3d()
      local in3d = "refused"
      if s3d:load(path) then
        in3d = audio.capture(function() s3d:play() kiv.rest(0.2) end).sounding_duration == 0 and "silent" or "heard"
      end
      local got = string.format("%s %d %d %d %s", tostring(sound_loads), lines_after_sound, slot, lines_after_pool,
        in3d == "silent" and "refused" or in3d)
      -- The pool's load of the unchanged file is not tried or logged again.
      if got ~= "false 1 -1 0 refused" then wrong[#wrong + 1] = b[1] .. ": " .. got end
    end
  end
  t.eq(table.concat(wrong, "\n"), "", "broken files (2D load, its log lines, pool slot, the pool's lines, 3D)")
  local log = t.read_file("errors.log") or ""
  t.ok(log:find("Could not load sound file " .. at("garbage_tone.mp3") .. ": no decoder reads it.\n", 1, true), log)
end)

t.done()
