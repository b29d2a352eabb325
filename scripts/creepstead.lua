-- creepstead: the start module. The window, the logo, then the main menu until
-- the player leaves.
kiv.game_window("Creepstead", true)
require("requires")
sr = kiv.screen_reader()
math.randomseed(os.time())
for _ = 1, 5 do math.random() end

local keys = kiv.keys
kb = kiv.keyboard()
logo_timer = kiv.timer(1)
logoSound = kiv.sound()
logoSound:load("sounds/vkt_logo.opus")
logoSound:play()
while logo_timer.count < 23 do
  if kb:key_pressed(keys.KEY_ENTER) or kb:key_pressed(keys.KEY_ESCAPE) or kb:key_pressed(keys.KEY_SPACE) then
    logoSound:stop()
    break
  end
  kiv.rest(0.005)
end
kb = nil
logoSound = nil

main_menu = drawn_menu({ "Single game play", "Linear play all games", "Survival mode", "Read instructions",
  "Credits", "exit" })
main_menu.select = select
main_menu.move = move
music = kiv.sound()
music:load("sounds/menu_music.opus", "music")

local actions = {
  function() game_menu() end,
  function() linear_play(false) end,
  function() linear_play(true) end,
  function()
    kiv.fade(music)
    display_file("README")
  end,
  function()
    kiv.fade(music)
    display_file("credits.txt")
  end,
}

repeat
  music.gain = 0
  music:play()
  choice = main_menu:run_extended("", "Select an option from the menu by pressing enter.", 1, true)
  if actions[choice] then actions[choice]() end
until choice == -1 or choice == 0 or choice == 6
kiv.fade(music)
