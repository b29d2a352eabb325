-- creepstead: the start module. The window, the logo, then the main menu until
-- the player leaves.
kiv.game_window("Creepstead", true)
-- The keys are heard from the window on, while the libraries and the house
-- still load; sticky, so that a tap whose release comes before the next look
-- still counts.
kb = kiv.keyboard()
kb.sticky = true
require("requires")
sr = kiv.screen_reader()
math.randomseed(os.time())
for _ = 1, 5 do math.random() end

local keys = kiv.keys
local function logo_skipped()
  return kb:key_pressed(keys.KEY_ENTER) or kb:key_pressed(keys.KEY_ESCAPE) or kb:key_pressed(keys.KEY_SPACE)
end
logo_timer = kiv.timer(1)
music = kiv.sound()
-- Decoded at the first wait, while the logo plays: its 20 seconds would hold
-- the menu's prompt back.
music:load_later("sounds/menu_music.opus", "music")
-- A player who has skipped the logo already does not wait for it to be decoded.
if not logo_skipped() then
  logoSound = kiv.sound()
  logoSound:load("sounds/vkt_logo.opus")
  local logo_started = logoSound:play()
  -- The phase ends with the logo itself: waiting out the rest of its 23
  -- seconds would leave the player in silence.
  while logo_timer.count < 23 and logo_started and logoSound.playing do
    if logo_skipped() then
      logoSound:stop()
      break
    end
    kiv.rest(0.005)
  end
end
kb = nil
logoSound = nil

main_menu = drawn_menu({ "Single game play", "Linear play all games", "Survival mode", "Read instructions",
  "Read the manual", "Credits", "Settings", "exit" })
local EXIT = 8
main_menu.select = select
main_menu.move = move
main_menu.help = menu_help("Main menu", "Enter selects", "Escape or Q leaves the game")
-- Made to loop seamlessly: it plays as long as the menus wait.
music.loops = true

local actions = {
  function() game_menu() end,
  function() linear_play(false) end,
  function() linear_play(true) end,
  -- The music fades while the text already speaks.
  function()
    music:fade_out(2.5)
    display_file("README")
  end,
  -- The manual is long: the engine's viewer reads it line by line as it is.
  function()
    music:fade_out(2.5)
    kiv.instructions()
  end,
  function()
    music:fade_out(2.5)
    display_file("credits.txt")
  end,
  function() require("settings_menu").run() end,
}

repeat
  music.gain = 0
  music:play()
  choice = main_menu:run_extended("", "Creepstead. Main menu. Select an option from the menu by pressing enter.", 1,
    true)
  if actions[choice] then actions[choice]() end
until choice == -1 or choice == 0 or choice == EXIT
-- Leaving is quick: a moment's fade, not the 2.5 s of a change of screen.
music:fade_out(0.1)
kiv.rest(0.1)
