-- test_sound_pool3d.lua: kiv.sound_pool3d's handles, its hold on the device keeping the
-- decoded files, where its sounds are heard, and the bounds of its size.
local t = require("testlib")
local audio = require("audiolib")

audio.tone("tone.wav", {freq = 1000, seconds = 0.4})
local long = audio.tone("long.wav", {freq = 1000, seconds = 10})

-- The output runs a little behind the calls: each recording starts once what
-- came before has played out. First, before the other cases have left sounds
-- in their slots.
local function settle() kiv.rest(0.5) end

t.case("the listener and the sounds are placed; HRTF switches", function()
  local pool = kiv.sound_pool3d(2)
  t.ok(pool:set_listener_ori(0, 1, 0, 0, 0, 1), "listener faces +y")
  t.ok(pool:set_listener_position(0, 0, 0), "listener at the origin")
  t.ok(pool:set_hrtf(false, ""), "HRTF off")
  local h
  local m = audio.capture(function()
    h = pool:play_sound(long, 1, 0, 0)
    kiv.rest(0.5)
  end, {settle = 0})
  t.eq(h, 0, "handle")
  t.ok(m.right.rms > 0.1 and m.left.rms < 0.002, string.format("on the right: left %.4f right %.4f", m.left.rms,
    m.right.rms))
  t.ok(pool:set_sound_position(h, -1, 0, 0), "moved")
  settle()
  m = audio.listen(0.5)
  t.ok(m.left.rms > 0.1 and m.right.rms < 0.002, string.format("on the left: left %.4f right %.4f", m.left.rms,
    m.right.rms))
  t.ok(pool:set_listener_position(-2, 0, 0), "the listener walks past it")
  settle()
  m = audio.listen(0.5)
  t.ok(m.right.rms > 0.1 and m.left.rms < 0.002, string.format("now on the right: left %.4f right %.4f", m.left.rms,
    m.right.rms))
  t.ok(pool:stop_sound(h), "stopped")
  t.eq(pool:set_hrtf(true, "no such data set"), false, "an unknown data set")
end)

t.case("lowest free slot first, -1 when full, freed handles reused", function()
  local pool = kiv.sound_pool3d(3)
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 0, "first")
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 1, "second")
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 2, "third")
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), -1, "full")
  t.eq(pool:stop_sound(0), true, "stop 0")
  t.eq(pool:stop_sound(0), false, "stop 0 again")
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 0, "slot 0 again")
  t.eq(pool:stop_sound(1), true, "stop 1")
  t.eq(pool:play_sound("missing.wav", 0, 1, 0), -1, "a missing file")
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 1, "and its slot stayed free")
  pool:stop_all()
  t.eq(pool:play_sound("tone.wav", 0, 1, 0), 0, "after stop_all: slot 0")
end)

t.case("finished sounds keep their slot", function()
  local pool = kiv.sound_pool3d(1)
  t.eq(pool:play_sound("tone.wav", 0, 0, 0), 0, "play")
  kiv.rest(0.8)
  t.eq(pool:play_sound("tone.wav", 0, 0, 0), -1, "still taken after the sound ended")
  t.eq(pool:set_sound_position(0, 1, 2, 3), true, "and still placed")
end)

t.case("invalid and free handles give false", function()
  local pool = kiv.sound_pool3d(3)
  for _, h in ipairs({-1, 3, 0, 2, 2 ^ 31 - 1, -2 ^ 31}) do
    t.eq(pool:stop_sound(h), false, "stop_sound " .. h)
    t.eq(pool:set_sound_position(h, 1, 1, 1), false, "set_sound_position " .. h)
  end
  for _, h in ipairs({2 ^ 31, 2 ^ 63, 0 / 0}) do
    t.raises(function() pool:stop_sound(h) end, "number has no integer representation", "stop_sound " .. h)
  end
  t.eq(pool:play_sound("tone.wav", 0, 0, 0), 0, "play")
  t.eq(pool:set_sound_position(0, 2 ^ 31 - 1, -2 ^ 31, 0), true, "the int range's ends: an occupied slot answers true")
end)

t.case("pools of no slots, and the bound", function()
  for _, n in ipairs({0, -1, -2 ^ 31}) do
    local pool = kiv.sound_pool3d(n)
    t.eq(pool:play_sound("tone.wav", 0, 0, 0), -1, "pool of " .. n)
    pool:stop_all()
  end
  local big = kiv.sound_pool3d(100000)
  t.eq(big:play_sound("tone.wav", 0, 0, 0), 0, "the largest pool")
  big:stop_all()
  for _, n in ipairs({100001, 2 ^ 31 - 1}) do
    t.raises(function() kiv.sound_pool3d(n) end, "a 3D sound pool holds at most 100000 sounds", "pool of " .. n)
  end
end)

t.case("the pool's hold on the device keeps decoded files while the slots are empty", function()
  local pool = kiv.sound_pool3d(2)
  audio.tone("kept.wav", {seconds = 0.2})
  t.eq(pool:play_sound("kept.wav", 0, 0, 0), 0, "decoded")
  pool:stop_all()
  os.remove("kept.wav")
  t.eq(pool:play_sound("kept.wav", 0, 0, 0), 0, "from the cache")
end)

t.done()
