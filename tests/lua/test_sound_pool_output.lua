-- test_sound_pool_output.lua: where the pool puts its sounds, as heard: the
-- pan, gain and pitch each listener/sound arrangement gives on the output.
local t = require("testlib")
local audio = require("audiolib")

local AMP, FREQ = 0.5, 1000
audio.tone("beep.wav", {freq = FREQ, seconds = 0.5, amplitude = AMP})
audio.tone("hum.wav", {freq = FREQ, seconds = 0.25, amplitude = AMP})

-- Each case runs on a pool of its own, whose listener starts where a new
-- pool's does, and empties it even when a check fails (then waits for the sink
-- to fall quiet): a sound left playing by one case would be heard in the next
-- and fail it for what broke elsewhere.
local function with_pool(size, fn)
  local pool = kiv.sound_pool(size)
  local ok, err = xpcall(function() fn(pool) end, debug.traceback)
  pool:destroy_all()
  if not ok then
    audio.record():stop()
    error(err, 0)
  end
end

-- What `play(pool)` is heard as, recorded until its slot is done (or for
-- `seconds`), and the slot. Checks wait until the recorder has stopped.
local function heard(pool, play, seconds)
  local slot
  local m = audio.capture(function()
    slot = play(pool)
    if seconds then
      kiv.rest(seconds)
    else
      t.wait_until(function() return not pool:sound_is_playing(slot) end, 10)
    end
  end)
  t.ok(slot >= 0, "play gave a slot: " .. tostring(slot))
  return m, slot
end

local function check_heard(m, name, pan, gain_db, pitch)
  local l, r = audio.expected_levels(pan, gain_db, AMP)
  t.near(m.left.rms, l, math.max(l * 0.04, 0.002), name .. ": left")
  t.near(m.right.rms, r, math.max(r * 0.04, 0.002), name .. ": right")
  local louder = m.left.rms > m.right.rms and m.left or m.right
  t.near(louder.frequency, FREQ * pitch / 100, 2.5, name .. ": frequency")
end

-- {name, play(pool) -> slot, pan, gain dB, pitch %}
local CASES = {
  {"sound at (3, 4), listener facing 0",
   function(p) return p:play_2d("beep.wav", 0, 0, 0, 3, 4, false) end, 3, -5, 100},
  {"the same, listener facing 180: behind",
   function(p) return p:play_2d("beep.wav", 0, 0, 180, 3, 4, false) end, -3, -10, 99.5},
  {"facing 180, a sound at +x is on the left and not behind",
   function(p) return p:play_2d("beep.wav", 0, 0, 180, 4, 0, false) end, -4, -4, 100},
  {"facing 90, a sound at +y is on the left",
   function(p) return p:play_2d("beep.wav", 0, 0, 90, 0, 6, false) end, -6, -6, 100},
  {"coordinates 2.9 and -0.5 count as 2 and 0",
   function(p) return p:play_2d("beep.wav", -0.5, 0, 0, 2.9, 0, false) end, 2, -2, 100},
  {"listener inside the box: start values",
   function(p) return p:play_extended_2d("beep.wav", 5, 5, 0, 4, 4, 2, 2, 2, 2, false, 10, -3, 100, false) end,
   10, -3, 100},
  {"inside the box facing 180 counts as behind",
   function(p) return p:play_extended_2d("beep.wav", 5, 5, 180, 4, 4, 2, 2, 2, 2, false, 10, -3, 100, false) end,
   10, -8, 99.5},
  {"box edge nearest the listener",
   function(p) return p:play_extended_2d("beep.wav", 0, 0, 0, 6, 0, 4, 1, 0, 0, false, 0, 0, 100, false) end,
   2, -2, 100},
  {"1D: to the right",
   function(p) return p:play_1d("beep.wav", 0, 3, false) end, 3, -3, 100},
  {"1D: to the left counts as behind (quieter, pitch kept)",
   function(p) return p:play_1d("beep.wav", 0, -3, false) end, -3, -8, 100},
  {"1D extended: the box's near end, to the left, start values",
   function(p) return p:play_extended_1d("beep.wav", 10, 0, 0, 7, false, 0, -2, 120, false) end, -3, -10, 120},
  {"3D: straight above raises the pitch",
   function(p) return p:play_3d("beep.wav", 0, 0, 0, 0, 0, 0, 3, false) end, 0, -3, 105},
  {"3D: straight below lowers it",
   function(p) return p:play_3d("beep.wav", 0, 0, 0, 0, 0, 0, -3, false) end, 0, -3, 95},
  {"3D: up and ahead by 45 degrees of elevation",
   function(p) return p:play_3d("beep.wav", 0, 0, 0, 0, 0, 4, 4, false) end, 0, -math.sqrt(32),
   100 + 5 * math.sin(2 * math.atan(4 / math.sqrt(32)))},
  {"3D box: its lower face is the nearest point, above the listener",
   function(p) return p:play_extended_3d("beep.wav", 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 8, false, -4, -1, 90, false) end,
   -4, -3, 95},
  {"stationary: start values, no position",
   function(p) return p:play_stationary_extended("beep.wav", false, -20, -6, 50, false) end, -20, -6, 50},
  {"stationary: defaults",
   function(p) return p:play_stationary("beep.wav", false) end, 0, 0, 100},
}

for _, c in ipairs(CASES) do
  t.case(c[1], function()
    with_pool(10, function(pool)
      check_heard(heard(pool, c[2]), c[1], c[3], c[4], c[5])
    end)
  end)
end

t.case("pool settings are taken when a sound starts", function()
  with_pool(10, function(pool)
    local m = heard(pool, function(p)
      p.pan_step, p.volume_step, p.behind_volume_decrease, p.behind_pitch_decrease = 2, 0.5, 3, 10
      return p:play_2d("beep.wav", 0, 0, 180, 0, 4, false)
    end)
    check_heard(m, "steps and behind values", 0, -5, 90)
  end)
end)

t.case("without a limit a far sound is loaded and sits at the -100 dB floor", function()
  with_pool(10, function(pool)
    local m, slot = heard(pool, function(p) return p:play_2d("hum.wav", 0, 0, 0, 150, 0, true) end, 0.4)
    t.ok(pool:sound_is_playing(slot), "playing")
    t.ok(m.left.peak < 0.001 and m.right.peak < 0.001, "silent")
  end)
end)

-- A looping hum at (0, 2) moved step by step, each step's check a case of its
-- own: it replays the moves before it on a new pool, so that one wrong step
-- fails its own case and the ones built on it, not every later one.
-- {name, move(pool, slot), pan, gain dB, pitch %}
local MOVES = {
  {"ahead", function() end, 0, -2, 100},
  {"turned right: on the left", function(p) p:update_listener_2d(0, 0, 90) end, -2, -2, 100},
  {"moved to +x: ahead", function(p, s) p:update_sound_2d(s, 3, 0) end, 0, -3, 100},
  {"turned round: behind", function(p) p:update_listener_2d(0, 0, 270) end, 0, -8, 99.5},
  {"new start values", function(p, s)
     p:update_listener_2d(0, 0, 0)
     p:update_sound_range_2d(s, 0, 0, 0, 0)
     p:update_sound_start_values(s, 5, -4, 110)
   end, 8, -7, 110},
  {"box reaches the listener", function(p, s) p:update_sound_range_2d(s, 3, 0, 0, 0) end, 5, -4, 110},
}

for i, step in ipairs(MOVES) do
  t.case("moving the listener and the sound: " .. step[1], function()
    with_pool(4, function(pool)
      local slot = pool:play_2d("hum.wav", 0, 0, 0, 0, 2, true)
      t.ok(slot >= 0, "slot")
      for k = 1, i do MOVES[k][2](pool, slot) end
      -- Changes reach the sink after the output's latency (longest on first use).
      kiv.rest(0.3)
      check_heard(audio.listen(0.35), step[1], step[3], step[4], step[5])
    end)
  end)
end

t.case("start values of a stationary sound apply at once", function()
  with_pool(2, function(pool)
    local slot = pool:play_stationary("hum.wav", true)
    kiv.rest(0.1)
    t.ok(pool:update_sound_start_values(slot, 20, -6, 50), "update")
    kiv.rest(0.3)
    check_heard(audio.listen(0.35), "stationary updated", 20, -6, 50)
  end)
end)

t.done()
