-- What a sighted helper beside the player sees: the front end's menus drawn
-- with the current item highlighted, and the message viewer's current line
-- large and centred. Read back from captures of the window.
local t = require("testlib")
local shot = require("windowshot")

local title = "kiv window texts test"
t.ok(kiv.game_window(title, true), "window opened")
local wid = t.window(title)
require("requires")
sr = kiv.screen_reader()
local dir = os.getenv("KIV_TEST_DIR")
local W, H = shot.W, shot.H

t.case("the room menu is drawn, the current room highlighted", function()
  local cmd, path = shot.command(wid, dir)
  t.when_said("Rooms of the house. Select a room of the house", "xdotool key Down; " .. t.said_cmd("back yard") ..
    "; sleep 0.3; " .. cmd .. "; xdotool key Escape")
  game_menu()
  local rows, xs = shot.colour_rows(path)
  local yellow, grey = shot.count(rows, 0, H, "yellow"), shot.count(rows, 0, H, "grey")
  t.ok(yellow > 50, "the current room in yellow: " .. yellow)
  t.ok(grey > 150, "the prompt and the other rooms in grey: " .. grey)
  t.ok(math.abs((xs.min + xs.max) / 2 - W / 2) <= 6, string.format("centred: %d .. %d", xs.min, xs.max))
end)

t.case("show_message draws the current line large and centred", function()
  kb = kiv.keyboard()
  local cmd, path = shot.command(wid, dir)
  local hold = function(key) return "xdotool keydown " .. key .. " sleep 0.12 keyup " .. key end
  t.when_said("first line", hold("Down") .. "; " .. t.said_cmd("The second line") .. "; sleep 0.3; " ..
    cmd .. "; " .. hold("Return"))
  show_message({ "first line", "The second line" })
  local rows, xs = shot.colour_rows(path)
  local white = shot.count(rows, 0, H, "white")
  t.ok(white > 300, "white text: " .. white)
  t.eq(shot.count(rows, 0, math.floor(H / 3), "white") + shot.count(rows, H - math.floor(H / 3), H, "white"), 0,
       "only in the middle third")
  t.ok(math.abs((xs.white_min + xs.white_max) / 2 - W / 2) <= 6,
       string.format("centred: %d .. %d", xs.white_min, xs.white_max))
  t.ok(xs.white_max - xs.white_min > 200, "large: " .. (xs.white_max - xs.white_min) .. " pixels wide")
end)

t.done()
