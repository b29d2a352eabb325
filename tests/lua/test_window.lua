-- The game window and the host utilities.
local t = require("testlib")

local function windows_named(title)
  local out = t.sh(string.format("xdotool search --name '^%s$' 2>/dev/null", title))
  local n = 0
  for _ in out:gmatch("%d+") do n = n + 1 end
  return n
end

t.case("before any window", function()
  t.eq(kiv.copy_to_clipboard("x"), false, "clipboard without a window")
  local m = kiv.mouse()
  m:catch_mouse(10, 10) -- does nothing without a window
  t.eq(m.x, 0, "mouse untouched")
  t.eq(kiv.game_window("kiv window test", false), true, "audio without a window")
  t.eq(windows_named("kiv window test"), 0, "no window opened")
  t.eq(kiv.copy_to_clipboard("x"), false, "still no clipboard")
end)

t.case("the window: 640 x 480, titled, opened once", function()
  t.eq(kiv.game_window("kiv window test", true), true, "opened")
  t.window("kiv window test")
  local geometry = t.sh("xdotool getwindowgeometry " .. t.window("kiv window test"))
  t.ok(geometry:find("640x480", 1, true) ~= nil, "geometry: " .. geometry)
  t.eq(kiv.game_window("kiv window test", true), true, "a second call succeeds")
  t.settle(0.3)
  t.eq(windows_named("kiv window test"), 1, "and reuses the window")
end)

t.case("clipboard round trip", function()
  for _, text in ipairs({ "hello clipboard", "50% \\ off" }) do
    t.eq(kiv.copy_to_clipboard(text), true, "copied")
    t.eq(t.wait_until(function()
      local got = t.clipboard()
      return got == text and got
    end, 5), text, "another client reads it")
  end
end)

t.case("paths", function()
  local data = kiv.get_data_path("kiv org", "kiv app")
  local home = os.getenv("XDG_DATA_HOME")
  t.eq(data, home .. "/kiv org/kiv app/", "the user data folder")
  local res = kiv.get_resources_path()
  t.eq(res:sub(-1), "/", "trailing slash")
  t.ok(res:find("\\", 1, true) == nil, "no backslashes")
  t.eq(res .. "kiv-run", kiv.arg[1], "the executable's folder (the harness starts it by its full path)")
end)

t.case("computer player names", function()
  local names = {}
  for n in ("Alicia April Alonzo Anaya Andrew Anthony Osric Burt Cayden Dorothy Draken Dave Ember Faye George " ..
      "Janet Jenna Jeniffer Jeremiah Kendell Kris Kyle Labesia Maggie Mellisa Quenby Rebecca Scott Storm " ..
      "Terence Tux Tyler Victoria"):gmatch("%a+") do
    names[n] = true
  end
  local seen = {}
  for _ = 1, 300 do
    local n = kiv.get_cpu_name()
    t.ok(names[n], "a known name: " .. tostring(n))
    seen[n] = true
  end
  local distinct = 0
  for _ in pairs(seen) do distinct = distinct + 1 end
  t.ok(distinct > 20, "names vary: " .. distinct)
end)

t.done()
