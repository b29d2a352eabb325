-- game_menu: the installed mini-games, single play through the house's rooms,
-- and the runs through the whole house (linear play, survival mode).

local function module_name(identifier)
  return (identifier:gsub(" ", "_"))
end

local function contains(list, value)
  for _, v in ipairs(list) do
    if v == value then return true end
  end
  return false
end

local function sounded_menu(items)
  local m = drawn_menu(items)
  m.select = select
  m.move = move
  return m
end

function list_available_games()
  games = {}
  if #house == 0 then return games end
  files = kiv.get_dir_children("extras", 1)
  for _, room in ipairs(house) do
    for _, identifier in ipairs(room.games) do
      if contains(files, identifier) then games[#games + 1] = identifier end
    end
  end
  return games
end

function run_game(identifier)
  name = module_name(identifier)
  require(name)
  local entry = _G["run_game_" .. name]
  if type(entry) ~= "function" then error("the mini-game " .. name .. " has no function run_game_" .. name, 0) end
  return entry()
end

function linear_play(survival)
  kiv.fade(music)
  games = list_available_games()
  if #games == 0 then
    if kb == nil then kb = kiv.keyboard() end
    show_message({ "You don't have any games installed. Please redownload creepstead or contact VKT for assistance." })
    return
  end
  for _, room in ipairs(house) do
    sr:speak_any(room.name)
    kiv.play_sound_wait(room.sound)
    hgames = room.games
    shuffled = {}
    for _, identifier in ipairs(hgames) do
      table.insert(shuffled, math.random(1, #shuffled + 1), identifier)
    end
    for _, identifier in ipairs(shuffled) do
      if contains(games, identifier) then
        result = run_game(identifier)
        if survival and result == true then return end
      end
    end
  end
end

local store_items = {
  none = "You have no games from this room. You can download them by pressing enter here!",
  some = "There are some games from this room you don't have. You can download them by pressing enter here!",
}

-- Play or learn the sounds of one game until the player goes back.
local function game_options(identifier)
  menu2 = sounded_menu({ "Play", "learn sounds", "back" })
  while true do
    choice4 = menu2:run_extended("", "Select an option from the menu", 1, true)
    if choice4 == 1 then
      kiv.fade(music)
      run_game(identifier)
    elseif choice4 == 2 then
      kiv.fade(music)
      kiv.learn_sounds("sounds/" .. module_name(identifier))
    else
      return
    end
    music.gain = 0
    music:play()
  end
end

local function room_menu(room)
  kiv.play_sound_wait(room.sound)
  list_games = list_available_games()
  local items = {}
  for _, identifier in ipairs(room.games) do
    if contains(list_games, identifier) then items[#items + 1] = identifier end
  end
  games = items
  none = false
  if #items == 0 then
    items[#items + 1] = store_items.none
    none = true
  elseif #items < #room.games then
    items[#items + 1] = store_items.some
    none = true
  end
  items[#items + 1] = "Back to room selection"
  games_menu = sounded_menu(items)
  local back = #items
  while true do
    choice3 = games_menu:run_extended("", "Select a game from this room...", 1, true)
    if none and choice3 == back - 1 then
      kiv.open_url(buy_url)
    elseif choice3 == 0 or choice3 == -1 or choice3 == back then
      return
    elseif choice3 >= 1 and choice3 < back then
      game_options(items[choice3])
    end
  end
end

function game_menu()
  if #house == 0 then return end
  modes = {}
  for i, room in ipairs(house) do modes[i] = room.name end
  modes[#modes + 1] = "Back to main menu"
  modes_menu = sounded_menu(modes)
  while true do
    choice2 = modes_menu:run_extended("", "Select a room of the house", 1, true)
    if choice2 == #modes or choice2 == 0 or choice2 == -1 then return end
    if house[choice2] then room_menu(house[choice2]) end
  end
end
