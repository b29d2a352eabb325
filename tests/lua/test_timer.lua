-- Tick timers.
local t = require("testlib")

t.case("set, reset and negative counts", function()
  local tm = kiv.timer(1000)
  t.eq(tm.count, 0, "a new timer reads 0 before its first period")
  tm.count = 500
  t.eq(tm.count, 500, "set")
  tm:reset()
  t.eq(tm.count, 0, "reset")
  tm.count = -25
  t.eq(tm.count, -25, "negative")
end)

t.case("the count grows from where it was set", function()
  local tm = kiv.timer(0.001)
  tm.count = -1000
  t.ok(t.wait_until(function() return tm.count > -1000 end, 5), "grows from a negative value")
  tm.count = 500
  t.ok(t.wait_until(function() return tm.count > 500 end, 5), "grows from 500")
  tm:reset()
  t.ok(tm.count < 500, "reset starts again")
end)

t.case("a period below a millisecond is refused", function()
  -- Periods this short spin Allegro's timer thread, and the next timer call hangs.
  for _, secs in ipairs({ 0, -1, -0.001, 5e-324, 1e-9, 0.0009, 0/0 }) do
    t.raises(function() kiv.timer(secs) end, "timer: timer period must be at least 0.001 seconds", tostring(secs))
  end
  local tm = kiv.timer(0.001)
  t.ok(t.wait_until(function() return tm.count > 10 end, 5), "a millisecond period ticks")
  tm.count = 5
  t.ok(tm.count >= 5, "and its timer calls return")
end)

t.done()
