-- Mouse state from real X pointer events.
local t = require("testlib")

t.ok(kiv.game_window("kiv mouse test", true), "window opened")
local wid = t.window("kiv mouse test")
t.xdo("mousemove --window " .. wid .. " 50 50")
t.settle(0.3)

t.case("buttons: range and clicks", function()
  local m = kiv.mouse()
  t.eq(m:button_down(0), false, "button 0")
  t.eq(m:button_down(11), false, "one past the 10 buttons Xvfb reports")
  t.eq(m:button_down(10), false, "button 10 is valid and up")
  t.xdo("click 1")
  t.settle()
  t.eq(m:button_pressed(1), false, "a click between two queries is gone")
  -- X's button 3 (right) is Allegro's button 2.
  t.xdo("mousedown 3")
  t.settle()
  local held, pressed, again = m:button_down(2), m:button_pressed(2), m:button_pressed(2)
  t.xdo("mouseup 3")
  t.settle()
  t.eq(held, true, "held")
  t.eq(pressed, true, "pressed")
  t.eq(again, false, "pressed once")
  t.eq(m:button_down(2), false, "released")
end)

t.case("position and movement", function()
  local m = kiv.mouse()
  t.xdo("mousemove --window " .. wid .. " 100 120")
  t.settle()
  t.eq(m.x, 100, "x")
  t.eq(m.y, 120, "y")
  local dx = m.dx
  t.ok(dx ~= 0, "moved")
  t.eq(m.dx, 0, "dx read twice: the movement, then 0")
  t.eq(m.dy ~= 0, true, "dy kept its own count")
  t.eq(m.dy, 0, "dy reset by its read")
  t.eq(m.x, 100, "reading x resets nothing")
  t.xdo("click 4") -- a wheel step
  t.settle()
  t.ok(m.dz ~= 0, "wheel")
  t.eq(m.dz, 0, "wheel change read once")
end)

t.case("a caught pointer is put back", function()
  local m = kiv.mouse()
  m:uncatch_mouse() -- never caught: nothing changes
  m:catch_mouse(200, 150)
  t.xdo("mousemove --window " .. wid .. " 300 300")
  t.settle()
  local before = m.dx
  t.xdo("mousemove 900 700") -- outside the 640 x 480 window
  t.ok(t.wait_until(function() return m.x == 200 and m.y == 150 end, 3), "back at the catch point")
  t.settle(0.2)
  local loc = t.sh("xdotool getmouselocation --shell")
  t.ok(loc:find("X=200", 1, true) and loc:find("Y=150", 1, true), "the pointer itself: " .. loc)
  local moved = m.dx
  t.ok(math.abs(moved) < 700, "the jump back is not movement: " .. moved .. " after " .. before)
  m:uncatch_mouse()
  t.xdo("mousemove 900 700")
  t.settle(0.3)
  local _ = m.x -- drain: a released mouse puts nothing back
  t.settle(0.2)
  loc = t.sh("xdotool getmouselocation --shell")
  t.ok(loc:find("X=900", 1, true) and loc:find("Y=700", 1, true), "released: the pointer stays out: " .. loc)
end)

t.done()
