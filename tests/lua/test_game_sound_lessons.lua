-- Each built-in mini-game's sound lesson, from the staged game folder: every
-- sound of the game is listed, under a readable name, and none twice.
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv sound lessons test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local intro = "Use your arrow keys to navigate the menu, and enter to play the sound. Pressing space while the " ..
  "sound is playing will stop it."

for _, id in ipairs({ "moth_parade", "lantern_sprint", "crypt_breakout" }) do
  t.case(id .. ": every sound listed under a readable name", function()
    local folder = kiv.get_resources_path() .. "/sounds/" .. id
    local files = kiv.get_dir_children(folder, 1)
    t.ok(#files >= 3, "the game has its sounds: " .. table.concat(files, ", "))
    local expected = {}
    for _, file in ipairs(files) do
      t.ok(file:match("^[a-z]+[a-z%-]*[a-z]%.opus$") and not file:find("-music", 1, true),
        "a lesson-friendly file name: " .. file)
      expected[#expected + 1] = (file:gsub("%-", " "):gsub("%..*$", ""))
    end
    speech.reset()
    t.when_said(intro, "xdotool key --delay 120 " .. string.rep("Down ", #files) .. "Escape")
    kiv.learn_sounds(folder)
    local said = speech.settled_texts()
    t.eq(said[1], intro, "the lesson's intro")
    t.eq(table.concat(said, "|", 2), table.concat(expected, "|") .. "|back to main menu", "the names, in order")
    local seen = {}
    for _, name in ipairs(expected) do
      t.ok(not seen[name], "named once: " .. name)
      seen[name] = true
    end
  end)
end

t.done()
