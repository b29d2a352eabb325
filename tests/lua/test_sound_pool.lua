-- test_sound_pool.lua: the pool's slots: reclaiming, reserving, limits,
-- looping sounds unloaded and reloaded, pause and resume, bad input.
local t = require("testlib")
local audio = require("audiolib")

audio.tone("long.wav", {freq = 500, seconds = 4})
audio.tone("blip.wav", {freq = 500, seconds = 0.1})

local function finished(pool, slot)
  return t.wait_until(function() return not pool:sound_is_playing(slot) end, 5)
end

-- Silent once what was already queued for the output has played (its latency
-- grows on a busy machine, and under Wine): the sounds asked about here loop,
-- so one still playing never falls silent.
local function silent_now()
  kiv.rest(0.3)
  for _ = 1, 8 do
    local m = audio.listen(0.25)
    if m.left.peak < 0.001 and m.right.peak < 0.001 then return true end
  end
  return false
end

t.case("settings start at their defaults and can be changed", function()
  local pool = kiv.sound_pool(5)
  t.eq(pool.max_distance, 0, "max_distance")
  t.eq(pool.pan_step, 1, "pan_step")
  t.eq(pool.volume_step, 1, "volume_step")
  t.eq(pool.behind_pitch_decrease, 0.5, "behind_pitch_decrease")
  t.eq(pool.behind_volume_decrease, 5, "behind_volume_decrease")
  t.eq(pool.above_pitch, 5, "above_pitch")
  pool.max_distance, pool.pan_step = 12.5, 0.25
  t.eq(pool.max_distance, 12.5, "max_distance set")
  t.eq(pool.pan_step, 0.25, "pan_step set")
end)

t.case("slots are numbered from 0; a pool of n <= 0 has 100", function()
  local pool = kiv.sound_pool(3)
  t.eq(pool:play_stationary("long.wav", false), 0, "first")
  t.eq(pool:play_stationary("long.wav", false), 1, "second")
  t.eq(pool:play_stationary("long.wav", false), 2, "third")
  t.eq(pool:play_stationary("long.wav", false), -1, "full")
  pool:destroy_all()
  for _, n in ipairs({0, -4}) do
    local big = kiv.sound_pool(n)
    local last
    for _ = 1, 100 do last = big:play_stationary("long.wav", true) end
    t.eq(last, 99, "slot 99 in a pool of " .. n)
    t.eq(big:play_stationary("long.wav", true), -1, "no slot 100 in a pool of " .. n)
    big:destroy_all()
  end
end)

t.case("a full pool of persistent, looping and playing slots refuses and changes nothing", function()
  local pool = kiv.sound_pool(3)
  local a = pool:play_stationary_extended("blip.wav", false, 0, 0, 100, true)
  local b = pool:play_stationary("long.wav", true)
  local c = pool:play_2d("long.wav", 0, 0, 0, 1, 1, false)
  t.ok(a == 0 and b == 1 and c == 2, "slots 0, 1, 2")
  t.ok(finished(pool, a), "the persistent blip has finished")
  t.eq(pool:play_2d("long.wav", 0, 0, 0, 1, 1, false), -1, "no free slot")
  t.eq(pool:play_stationary("long.wav", false), -1, "still none")
  t.ok(pool:sound_is_active(b) and pool:sound_is_playing(c), "others untouched")
  t.eq(pool:sound_is_playing(a), false, "the persistent one has finished but keeps its slot")
  t.ok(pool:destroy_sound(a), "persistent slot freed only by destroy_sound")
  t.eq(pool:play_stationary("long.wav", false), a, "and then reused")
  pool:destroy_all()
  t.eq(pool:sound_is_active(b), false, "destroy_all frees looping slots too")
end)

t.case("finished one-shot slots are reclaimed by the next play or update", function()
  local pool = kiv.sound_pool(2)
  t.eq(pool:play_stationary("blip.wav", false), 0, "first")
  t.eq(pool:play_stationary("long.wav", false), 1, "second")
  t.ok(finished(pool, 0), "blip finished")
  t.eq(pool:play_stationary("long.wav", false), 0, "finished slot reused")
  pool:destroy_all()
  t.eq(pool:play_2d("blip.wav", 0, 0, 0, 0, 0, false), 0, "positioned")
  t.ok(finished(pool, 0), "blip finished")
  pool:update_listener_2d(0, 0, 0)
  t.eq(pool:destroy_sound(0), false, "the update emptied the finished slot")
end)

t.case("a paused one-shot is spared by reclaiming but its slot can be taken", function()
  local pool = kiv.sound_pool(1)
  local slot = pool:play_2d("long.wav", 0, 0, 0, 2, 0, false)
  t.eq(slot, 0, "slot")
  t.ok(pool:pause_sound(slot), "pause")
  t.eq(pool:pause_sound(slot), false, "already paused")
  t.eq(pool:sound_is_playing(slot), false, "not playing")
  pool:update_listener_2d(0, 0, 0)
  t.ok(pool:resume_sound(slot), "still there after reclaiming: resumed")
  t.ok(pool:sound_is_playing(slot), "playing again")
  t.eq(pool:resume_sound(slot), false, "resume of a slot not paused")
  t.ok(pool:pause_sound(slot), "paused again")
  t.eq(pool:play_stationary("blip.wav", false), 0, "a new sound takes the paused slot")
  t.ok(pool:sound_is_playing(0), "the new sound plays")
  t.eq(pool:resume_sound(0), false, "the new sound is not paused")
  pool:destroy_all()
end)

t.case("pause_sound on a finished one-shot is false; pause_all and resume_all", function()
  local pool = kiv.sound_pool(4)
  local blip = pool:play_stationary_extended("blip.wav", false, 0, 0, 100, true)
  t.ok(finished(pool, blip), "blip finished")
  t.eq(pool:pause_sound(blip), false, "finished")
  local a = pool:play_stationary("long.wav", true)
  local b = pool:play_1d("long.wav", 0, 2, false)
  pool:pause_all()
  t.eq(pool:sound_is_playing(a) or pool:sound_is_playing(b), false, "all paused")
  t.ok(silent_now(), "nothing heard while paused")
  pool:resume_all()
  t.ok(pool:sound_is_playing(a) and pool:sound_is_playing(b), "all resumed")
  pool:destroy_all()
end)

t.case("a one-shot beyond max_distance is refused with -2 and leaves its slot free", function()
  local pool = kiv.sound_pool(1)
  pool.max_distance = 5
  t.eq(pool:play_2d("long.wav", 0, 0, 0, 4, 2, false), -2, "city-block 6 > 5")
  t.eq(pool:play_1d("long.wav", 0, 6, false), -2, "1D")
  t.eq(pool:play_3d("long.wav", 0, 0, 0, 0, 2, 2, 2, false), -2, "3D 6 > 5")
  t.eq(pool:play_extended_2d("long.wav", 0, 0, 0, 10, 0, 5, 0, 0, 0, false, 0, 0, 100, false), 0,
    "a box reaching within 5")
  pool:destroy_all()
  t.eq(pool:play_2d("long.wav", 0, 0, 0, 3, 2, false), 0, "city-block 5 is within")
  pool:destroy_all()
  t.eq(pool:play_stationary("long.wav", false), 0, "stationary ignores the limit")
  pool:destroy_all()
end)

t.case("a looping sound out of range is silent, loads when the listener comes, unloads when it leaves", function()
  local pool = kiv.sound_pool(2)
  pool.max_distance = 5
  local slot = pool:play_2d("long.wav", 0, 0, 0, 20, 0, true)
  t.eq(slot, 0, "slot kept")
  t.ok(pool:sound_is_active(slot), "active (looping)")
  t.eq(pool:sound_is_playing(slot), false, "not loaded")
  t.ok(silent_now(), "silent")
  pool:update_listener_2d(14, 0, 0)
  t.eq(pool:sound_is_playing(slot), false, "6 away: still out")
  pool:update_listener_2d(15, 0, 0)
  t.ok(pool:sound_is_playing(slot), "5 away: loaded and playing")
  t.eq(silent_now(), false, "heard")
  pool:update_listener_2d(0, 0, 0)
  t.eq(pool:sound_is_playing(slot), false, "left behind: unloaded")
  t.ok(pool:sound_is_active(slot), "the slot keeps the sound")
  t.ok(silent_now(), "silent again")
  pool:update_sound_2d(slot, 3, 0)
  t.ok(pool:sound_is_playing(slot), "the sound moved within reach")
  pool:destroy_all()
end)

t.case("a paused looping sound left behind stays paused when reloaded by resume", function()
  local pool = kiv.sound_pool(1)
  pool.max_distance = 5
  local slot = pool:play_2d("long.wav", 0, 0, 0, 2, 0, true)
  t.ok(pool:sound_is_playing(slot), "playing")
  t.ok(pool:pause_sound(slot), "pause")
  pool:update_listener_2d(30, 0, 0)
  t.eq(pool:sound_is_playing(slot), false, "unloaded")
  t.ok(pool:resume_sound(slot), "resume while far")
  t.eq(pool:sound_is_playing(slot), false, "still unloaded")
  pool:update_listener_2d(0, 0, 0)
  t.ok(pool:sound_is_playing(slot), "back in range: playing")
  t.ok(pool:pause_sound(slot), "pause near")
  pool:update_listener_2d(1, 0, 0)
  t.eq(pool:sound_is_playing(slot), false, "an update keeps it paused")
  t.ok(pool:resume_sound(slot), "resume near")
  t.ok(pool:sound_is_playing(slot), "playing again")
  pool:destroy_all()
end)

t.case("a max_distance between 0 and 1 limits plays but not updates", function()
  local pool = kiv.sound_pool(2)
  pool.max_distance = 0.5
  t.eq(pool:play_1d("long.wav", 0, 1, false), -2, "one-shot 1 away refused")
  local slot = pool:play_1d("long.wav", 0, 1, true)
  t.eq(slot, 0, "looping slot kept")
  t.eq(pool:sound_is_playing(slot), false, "unloaded")
  pool:update_listener_1d(1)
  t.eq(pool:sound_is_playing(slot), false, "never loaded by updates")
  t.eq(pool:play_1d("long.wav", 0, 0, false), 1, "a one-shot at 0 plays")
  pool:destroy_all()
end)

t.case("missing and corrupt files give -1 and leave the slot free", function()
  local f = io.open("corrupt.wav", "wb")
  f:write("RIFF\36\0\0\0WAVEfmt \16\0\0\0not a format block")
  f:close()
  local pool = kiv.sound_pool(1)
  local plays = {
    function(p, n) return p:play_stationary(n, false) end,
    function(p, n) return p:play_stationary_extended(n, true, 0, 0, 100, true) end,
    function(p, n) return p:play_1d(n, 0, 1, true) end,
    function(p, n) return p:play_extended_1d(n, 0, 1, 1, 1, false, 0, 0, 100, true) end,
    function(p, n) return p:play_2d(n, 0, 0, 0, 1, 1, false) end,
    function(p, n) return p:play_extended_2d(n, 0, 0, 0, 1, 1, 1, 1, 1, 1, true, 0, 0, 100, true) end,
    function(p, n) return p:play_3d(n, 0, 0, 0, 0, 1, 1, 1, true) end,
    function(p, n) return p:play_extended_3d(n, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, false, 0, 0, 100, true) end,
  }
  for i, play in ipairs(plays) do
    for _, name in ipairs({"missing.wav", "corrupt.wav", ""}) do
      t.eq(play(pool, name), -1, "play form " .. i .. " of " .. string.format("%q", name))
      t.eq(pool:destroy_sound(0), false, "slot left empty")
    end
  end
  t.eq(pool:play_stationary("long.wav", false), 0, "the slot is still usable")
  pool:destroy_all()
end)

t.case("a looping sound whose file does not load is tried once while the file stays as it is", function()
  local function le(n, bytes)
    local out = ""
    for _ = 1, bytes do
      out = out .. string.char(n % 256)
      n = math.floor(n / 256)
    end
    return out
  end
  local cases = {
    -- name, made how (nil: missing)
    { "pool_gone.wav", nil },
    { "pool_noise.ogg", function(p) t.write_file(p, string.rep("\255\0", 600)) end },
    -- 300 million 8-bit values (sparse): refused, by a line of the loader's own.
    { "pool_too_long.wav", function(p)
      local values = 300000000
      t.write_file(p, "RIFF" .. le(values + 36, 4) .. "WAVEfmt " .. le(16, 4) .. "\1\0\1\0" .. le(44100, 4)
        .. le(44100, 4) .. "\1\0\8\0data" .. le(values, 4))
      t.sh(string.format("truncate -s %d %q", 44 + values, p))
    end },
  }
  local slots = 3
  for _, c in ipairs(cases) do
    if c[2] then c[2](c[1]) end
    -- A text file: on Windows its lines end in "\r\n".
    local before = #(t.read_file("errors.log") or "")
    local pool = kiv.sound_pool(slots)
    pool.max_distance = 5
    for i = 1, slots do t.eq(pool:play_2d(c[1], 0, 0, 0, 20, 0, true), i - 1, c[1] .. " out of range, slot " .. i) end
    for _ = 1, 50 do pool:update_listener_2d(15, 0, 0) end
    t.eq(pool:sound_is_playing(0), false, c[1] .. " does not play")
    local lines = 0
    for line in (t.read_file("errors.log") or ""):sub(before + 1):gsub("\r\n", "\n"):gmatch("[^\n]+") do
      if line:find(c[1], 1, true) then lines = lines + 1 end
    end
    t.eq(lines, 1, "lines naming " .. c[1] .. " after 50 updates of " .. slots .. " slots")
    audio.tone(c[1], {freq = 500, seconds = 1})
    pool:update_listener_2d(15, 0, 0)
    for i = 1, slots do t.ok(pool:sound_is_playing(i - 1), c[1] .. " made anew plays in slot " .. i) end
    pool:destroy_all()
  end
end)

t.case("slot operations on empty or out-of-range slots are false and do nothing", function()
  local pool = kiv.sound_pool(3)
  local playing = pool:play_stationary("long.wav", true)
  local ops = {
    function(s) return pool:sound_is_active(s) end,
    function(s) return pool:sound_is_playing(s) end,
    function(s) return pool:pause_sound(s) end,
    function(s) return pool:resume_sound(s) end,
    function(s) return pool:destroy_sound(s) end,
    function(s) return pool:update_sound_1d(s, 1) end,
    function(s) return pool:update_sound_2d(s, 1, 1) end,
    function(s) return pool:update_sound_3d(s, 1, 1, 1) end,
    function(s) return pool:update_sound_start_values(s, 1, -1, 90) end,
    function(s) return pool:update_sound_range_1d(s, 1, 1) end,
    function(s) return pool:update_sound_range_2d(s, 1, 1, 1, 1) end,
    function(s) return pool:update_sound_range_3d(s, 1, 1, 1, 1, 1, 1) end,
  }
  for i, op in ipairs(ops) do
    for _, slot in ipairs({-1, 1, 2, 3, 1000, -2147483648, 2147483647}) do
      t.eq(op(slot), false, "operation " .. i .. " on slot " .. slot)
    end
  end
  t.ok(pool:sound_is_playing(playing), "the live slot is untouched")
  pool:destroy_all()
  t.eq(pool:destroy_sound(playing), false, "emptied by destroy_all")
end)

t.case("odd numbers do not break the geometry", function()
  local pool = kiv.sound_pool(4)
  local huge, nan = 1e300, 0 / 0
  local slot = pool:play_extended_3d("long.wav", huge, -huge, nan, nan, -huge, huge, 1e12, huge, huge, -huge,
    huge, nan, -1e15, true, 0, 0, 100, false)
  t.ok(slot >= 0, "played")
  t.ok(pool:update_listener_3d(nan, huge, -huge, huge) == nil, "update")
  t.ok(pool:update_sound_3d(slot, -huge, nan, huge), "moved")
  pool.max_distance = huge
  pool:update_listener_2d(2147483647, -2147483648, 1e9)
  t.ok(pool:sound_is_active(slot), "still there")
  pool:destroy_all()
end)

t.done()
