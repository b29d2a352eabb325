-- A menu given a font and the window draws its lines: the current item in
-- yellow, the rest in grey. Read back from a capture of the window.
local t = require("testlib")

local title = "kiv menu draw test"
t.ok(kiv.game_window(title, true), "window opened")
local wid = t.window(title)
local dir = os.getenv("KIV_TEST_DIR")
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local W, H = 640, 480

local shot = require("windowshot")
local colour_rows, count = shot.colour_rows, shot.count
local function capture_command() return shot.command(wid, dir) end

-- Runs the menu, captures the window after `keys`, then leaves with Escape.
local function capture_during(menu, intro, keys)
  local cmd, path = capture_command()
  local script = "sleep 0.5; " .. (keys and ("xdotool key --delay 60 " .. keys .. "; sleep 0.4; ") or "") ..
    cmd .. "; xdotool key Escape"
  t.later(0, script)
  t.eq(menu:run(intro, ""), 0, "left with Escape")
  return path
end

local function menu_of(texts)
  local m = kiv.dynamic_menu(#texts)
  for i, text in ipairs(texts) do m:add_item_text(text, i) end
  return m
end

t.case("without a font or without the window nothing is drawn", function()
  local no_font = menu_of({ "one", "two", "three" })
  no_font:set_display()
  local no_display = menu_of({ "one", "two", "three" })
  t.ok(no_display:set_font(font, 20), "font loaded")
  for name, m in pairs({ ["no font"] = no_font, ["no display"] = no_display }) do
    local rows = colour_rows(capture_during(m, "", "Down"))
    t.eq(count(rows, 0, H, "yellow"), 0, name .. ": no yellow")
    t.eq(count(rows, 0, H, "grey"), 0, name .. ": no grey")
  end
end)

t.case("lines at the font's pitch, the current one in yellow", function()
  local size = 20
  local m = kiv.dynamic_menu(4)
  -- Words without descenders, so that no line reaches into the next.
  m:add_item_text("Lemon", 1)
  m:add_item_text("Banana", 2)
  m:add_item_text("Melon", 4) -- slot 3 has no text and takes no line
  t.ok(m:set_font(font, size), "font loaded")
  m:set_display()
  -- Lines: the intro at y = 20, Lemon 40, Banana 60, Melon 80 (top of each).
  local cmd, path = capture_command()
  t.later(0, "sleep 0.5; xdotool key Down; sleep 0.4; " .. cmd .. "; xdotool key Escape")
  t.eq(m:run_extended("", "Fruit", 1, false), 0, "left")
  local rows, xs = colour_rows(path)
  t.eq(count(rows, 0, 20, "grey") + count(rows, 0, 20, "yellow"), 0, "nothing above the first line")
  t.ok(count(rows, 20, 40, "grey") > 20, "intro line in grey")
  t.ok(count(rows, 40, 60, "grey") > 20, "Lemon in grey")
  t.eq(count(rows, 40, 60, "yellow"), 0, "Lemon not highlighted")
  t.ok(count(rows, 60, 80, "yellow") > 20, "Banana in yellow")
  t.eq(count(rows, 60, 80, "grey"), 0, "Banana only in yellow")
  t.ok(count(rows, 80, 100, "grey") > 20, "Melon in grey")
  t.eq(count(rows, 100, H, "grey") + count(rows, 100, H, "yellow"), 0, "nothing below the last line")
  t.ok(math.abs((xs.min + xs.max) / 2 - W / 2) <= 4, string.format("centred: %d .. %d", xs.min, xs.max))

  -- The first pass highlights nothing.
  cmd, path = capture_command()
  t.later(0, "sleep 0.5; " .. cmd .. "; xdotool key Escape")
  t.eq(m:run("", ""), 0, "left")
  rows = colour_rows(path)
  t.eq(count(rows, 0, H, "yellow"), 0, "no highlight before the first move")
  t.ok(count(rows, 20, 40, "grey") > 20, "without intro Lemon is the first line")
  t.eq(count(rows, 80, H, "grey"), 0, "three lines")
end)

t.done()
