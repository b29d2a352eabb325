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

t.case("a period of 0 or below is refused", function()
  for _, secs in ipairs({ 0, -1, -0.001 }) do
    t.raises(function() kiv.timer(secs) end, "timer period must be greater than 0", tostring(secs))
  end
end)

t.done()
