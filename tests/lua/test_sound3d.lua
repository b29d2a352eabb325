-- test_sound3d.lua: kiv.sound3d's states, its shared cache of decoded files,
-- the device's lifetime, and values it must refuse.
local t = require("testlib")
local audio = require("audiolib")

audio.tone("tone.wav", {seconds = 0.3})

-- OpenAL Soft's output stream on the audio server, there while the device is open.
-- Under Windows the output is DirectSound's, which stays open and which Wine
-- names otherwise: there the streams are not counted.
local pulse_voices = package.config:sub(1, 1) == "/"

local function output_streams()
  local n = 0
  for line in t.sh("pactl list short sink-inputs 2>/dev/null"):gmatch("[^\n]+") do
    if line:find("%S") then n = n + 1 end
  end
  return n
end

local function collect()
  collectgarbage()
  collectgarbage()
end

-- First, while no other 3D sound lives: the JIT's traces can keep the objects
-- of a finished case alive.
t.case("two objects share one decoding; the last one gone closes the device", function()
  collect()
  if pulse_voices then t.eq(output_streams(), 0, "no output before any 3D sound") end
  audio.tone("shared.wav", {seconds = 0.3})
  local a, b = kiv.sound3d(), kiv.sound3d()
  if pulse_voices then t.eq(output_streams(), 1, "one output for both") end
  t.ok(a:load("shared.wav"), "first load decodes")
  os.remove("shared.wav")
  t.ok(b:load("shared.wav"), "second load comes from the cache")
  t.ok(b:play(), "and plays")
  t.eq(b:load("./shared.wav"), false, "another spelling is another file")
  a, b = nil, nil
  collect()
  if pulse_voices then t.eq(output_streams(), 0, "the device closed with the last object") end
  local c = kiv.sound3d()
  if pulse_voices then t.eq(output_streams(), 1, "a new object opens it again") end
  t.eq(c:load("shared.wav"), false, "and decodes again: the file is gone")
  audio.tone("shared.wav", {seconds = 0.3})
  t.ok(c:load("shared.wav"), "decoded afresh")
end)

t.case("an inactive sound refuses everything until a load succeeds", function()
  local s = kiv.sound3d()
  t.eq(s.active, false, "active")
  t.eq(s:play(), false, "play")
  t.eq(s:stop(), false, "stop")
  t.eq(s:pause(), false, "pause")
  t.eq(s:set_coords(1, 0, 0), false, "set_coords")
  t.eq(s:set_velocity(1, 0, 0), false, "set_velocity")
  t.eq(s:set_direction(1, 0, 0), false, "set_direction")
  s.loops = true
  t.eq(s.loops, false, "loops")
  t.eq(s.playing, false, "playing")
  t.eq(s.paused, false, "paused")
  t.eq(s:load("missing.wav"), false, "a missing file")
  t.eq(s.active, false, "still inactive")
end)

t.case("play, pause, stop and looping", function()
  local s = kiv.sound3d()
  t.ok(s:load("tone.wav") and s.active, "load")
  s.loops = true
  t.eq(s.loops, true, "loops read back")
  t.ok(s:play() and s.playing and not s.paused, "playing")
  t.ok(s:pause() and s.paused and not s.playing, "paused")
  t.ok(s:play() and s.playing, "resumed")
  t.ok(s:set_coords(2, 3, 4) and s:set_velocity(0, 1, 0) and s:set_direction(0, -1, 0), "placed")
  t.ok(s:stop() and not s.playing and not s.paused, "stopped")
  s.loops = false
  t.eq(s.loops, false, "loops off")
  t.ok(s:play(), "one-shot")
  t.ok(t.wait_until(function() return not s.playing end, 5), "a one-shot sound ends")
  t.ok(s.active, "and stays active")
end)

t.case("names that are not regular files, or not audio, are refused", function()
  local s = kiv.sound3d()
  t.write_file("text.wav", "not a sound at all\n")
  t.sh("mkdir -p folder.wav")
  local cases = {
    {"", "empty name"},
    {"missing.wav", "missing file"},
    {"folder.wav", "folder"},
    {"/dev/zero", "device file"},
    {"tone.wav\0.txt", "NUL byte after a real file's name"},
    {string.rep("a", 1024 * 1024), "1 MB name"},
    {"text.wav", "text file"},
  }
  for _, c in ipairs(cases) do t.eq(s:load(c[1]), false, c[2]) end
  t.raises(function() s:load(nil) end, "bad argument #1 to 'load' (string expected, got nil)", "nil")
  t.eq(s.active, false, "never active")
  t.ok(s:load("tone.wav"), "a good file still loads")
end)

t.case("non-finite or huge coordinates are refused, not set", function()
  local s = kiv.sound3d()
  t.ok(s:load("tone.wav"), "load")
  local bad = {0 / 0, math.huge, -math.huge, 1e300}
  for _, v in ipairs(bad) do
    local what = tostring(v)
    t.eq(s:set_coords(v, 0, 0), false, "set_coords " .. what)
    t.eq(s:set_coords(0, 0, v), false, "set_coords z " .. what)
    t.eq(s:set_velocity(0, v, 0), false, "set_velocity " .. what)
    t.eq(s:set_direction(v, v, v), false, "set_direction " .. what)
  end
  t.ok(s:set_coords(1e30, -1e30, 0), "large finite values are kept")
  local huge = 2 ^ 63
  t.raises(function() s:set_listener_coords(huge, -huge, 0) end, "number has no integer representation",
           "huge listener coordinates")
  t.raises(function() s:set_listener_ori(0, 0, 0, 0, 0, huge) end, "bad argument #6 to 'set_listener_ori'",
           "huge orientation")
  t.eq(type(s:set_listener_coords(2 ^ 31 - 1, -2 ^ 31, 0)), "boolean", "the int range's ends")
  t.ok(s:set_listener_ori(0, 1, 0, 0, 0, 1) and s:set_listener_coords(0, 0, 0), "listener back")
  t.raises(function() s:set_coords("x", 0, 0) end, nil, "a string that is no number")
  t.raises(function() s:set_listener_coords({}, 0, 0) end, nil, "a table")
  t.eq(s:set_hrtf(true, string.rep("x", 1024 * 1024)), false, "1 MB data set name")
  t.eq(s:set_hrtf(true, "default\0"), false, "a NUL byte in a data set name")
  t.eq(s:set_hrtf(true, nil), true, "nil is the empty name: HRTF on")
  t.ok(s:set_hrtf(false, ""), "HRTF off")
  t.ok(s:play(), "still plays")
  s:stop()
end)

t.done()
