-- test_sound_pool_output.lua: where the pool puts its sounds, as heard: the
-- pan, gain and pitch each listener/sound arrangement gives on the output.
local t = require("testlib")
local audio = require("audiolib")

local AMP, FREQ = 0.5, 1000
audio.tone("beep.wav", {freq = FREQ, seconds = 0.5, amplitude = AMP})
audio.tone("hum.wav", {freq = FREQ, seconds = 0.25, amplitude = AMP})

-- Plays through a fresh pool with `setup(pool)` returning the slot, records
-- until the slot is done (or `seconds`), returns the measurement.
local function heard(setup, seconds)
  local pool = kiv.sound_pool(10)
  local slot
  local m = audio.capture(function()
    slot = setup(pool)
    t.ok(slot >= 0, "play gave a slot: " .. tostring(slot))
    if seconds then
      kiv.rest(seconds)
    else
      t.wait_until(function() return not pool:sound_is_playing(slot) end, 10)
    end
  end)
  pool:destroy_all()
  return m, pool, slot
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

t.case("positioned, stationary and 3D plays are heard where they stand", function()
  for _, c in ipairs(CASES) do
    check_heard(heard(c[2]), c[1], c[3], c[4], c[5])
  end
end)

t.case("pool settings are taken when a sound starts", function()
  local m = heard(function(p)
    p.pan_step, p.volume_step, p.behind_volume_decrease, p.behind_pitch_decrease = 2, 0.5, 3, 10
    return p:play_2d("beep.wav", 0, 0, 180, 0, 4, false)
  end)
  check_heard(m, "steps and behind values", 0, -5, 90)
end)

t.case("without a limit a far sound is loaded and sits at the -100 dB floor", function()
  local m, pool, slot = heard(function(p)
    local s = p:play_2d("hum.wav", 0, 0, 0, 150, 0, true)
    t.ok(p:sound_is_playing(s), "playing")
    return s
  end, 0.4)
  t.ok(m.left.peak < 0.001 and m.right.peak < 0.001, "silent")
end)

t.case("moving the listener and the sound moves what is heard", function()
  local pool = kiv.sound_pool(4)
  local slot = pool:play_2d("hum.wav", 0, 0, 0, 0, 2, true)
  t.ok(slot >= 0, "slot")
  -- Changes reach the sink after the output's latency (longest on first use).
  local function now(name, pan, gain_db, pitch)
    kiv.rest(0.3)
    check_heard(audio.listen(0.35), name, pan, gain_db, pitch)
  end
  now("ahead", 0, -2, 100)
  pool:update_listener_2d(0, 0, 90)
  now("turned right: on the left", -2, -2, 100)
  pool:update_sound_2d(slot, 3, 0)
  now("moved to +x: ahead", 0, -3, 100)
  pool:update_listener_2d(0, 0, 270)
  now("turned round: behind", 0, -8, 99.5)
  pool:update_listener_2d(0, 0, 0)
  pool:update_sound_range_2d(slot, 0, 0, 0, 0)
  pool:update_sound_start_values(slot, 5, -4, 110)
  now("new start values", 8, -7, 110)
  pool:update_sound_range_2d(slot, 3, 0, 0, 0)
  now("box reaches the listener", 5, -4, 110)
  pool:destroy_all()
end)

t.case("start values of a stationary sound apply at once", function()
  local pool = kiv.sound_pool(2)
  local slot = pool:play_stationary("hum.wav", true)
  kiv.rest(0.1)
  t.ok(pool:update_sound_start_values(slot, 20, -6, 50), "update")
  kiv.rest(0.3)
  check_heard(audio.listen(0.35), "stationary updated", 20, -6, 50)
  pool:destroy_all()
end)

t.done()
