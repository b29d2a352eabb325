-- test_sound_fallback.lua: the files kiv.sound hands to FFmpeg. A long one is
-- decoded straight into the floats the sample keeps, so that the process's
-- peak stays near what is kept; a 64-channel file (no layout names its
-- channels) is mixed down and heard, in 2D and in 3D.
local t = require("testlib")
local audio = require("audiolib")

t.ok(kiv.game_window("kiv sound fallback test", false), "window opened")
local dir = os.getenv("KIV_TEST_DIR") or "."
local function at(name) return dir .. "/" .. name end

-- A field of /proc/self/status, in kB.
local function status_kb(field)
  local text = t.read_file("/proc/self/status") or ""
  return tonumber(text:match(field .. ":%s*(%d+) kB"))
end

local function ffmpeg(out, input, options)
  local said = t.sh(string.format("ffmpeg -nostdin -v error -y %s %s %q 2>&1", input, options, at(out)))
  t.ok((t.read_file(at(out)) or ""):len() > 1000, "ffmpeg made " .. out .. ": " .. said)
end

t.case("91 minutes of Opus load with a peak near the floats kept", function()
  local seconds, rate = 5460, 48000
  ffmpeg("long.mka", string.format("-f lavfi -i anullsrc=r=%d:cl=mono -t %d", rate, seconds),
    "-c:a libopus -b:a 6k -compression_level 0 -frame_duration 60")
  local before = status_kb("VmHWM")
  local s = kiv.sound()
  t.ok(s:load(at("long.mka"), ""), "it loads")
  local peak = status_kb("VmHWM")
  local kept = seconds * rate * 4 / 1024
  -- The engine before the load, and FFmpeg's libraries, decoder and buffers.
  local base = before + 256 * 1024
  t.ok(peak < 1.6 * kept + base, string.format("peak %d kB, kept %d kB, before the load %d kB", peak, kept, before))
end)

t.case("64 channels are mixed down to both sides and heard, in 2D and 3D", function()
  local outs = {}
  for i = 0, 63 do
    outs[#outs + 1] = "[c" .. i .. "]"
  end
  ffmpeg("many.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.6,volume=0.5",
    "-filter_complex 'asplit=64" .. table.concat(outs) .. ";" .. table.concat(outs) .. "amerge=inputs=64'"
    .. " -c:a pcm_s16le")
  local s = kiv.sound()
  t.ok(s:load(at("many.wav"), ""), "2D: it loads")
  local m = audio.capture(function()
    s:play()
    t.wait_until(function() return not s.playing end, 5)
  end)
  -- The channels' mean: each side as loud as one channel (rms 0.031 for the
  -- sine's 1/16 of full scale at -3 dB).
  t.ok(m.left.rms > 0.02 and m.right.rms > 0.02, string.format("2D: both sides: left %.3f right %.3f",
    m.left.rms, m.right.rms))
  t.near(m.left.frequency, 440, 4, "2D: the tone")
  t.near(m.sounding_duration, 0.6, 0.05, "2D: heard for its length")
  local s3 = kiv.sound3d()
  t.ok(s3:load(at("many.wav")), "3D: it loads")
  m = audio.capture(function()
    s3:play()
    t.wait_until(function() return not s3.playing end, 5)
  end)
  t.near(m.sounding_duration, 0.6, 0.05, "3D: heard for its length")
end)

t.done()
