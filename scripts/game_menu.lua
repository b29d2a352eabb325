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

-- A mini-game is loaded from its file in extras, by that exact path and no
-- other: not from the game folder, nor from a search path. Loaded once, as
-- require would.
local function load_game(module)
  if module:sub(1, 1) == "." or module:find("[/\\%z]") then
    error("the mini-game identifier " .. string.format("%q", module) .. " is refused", 0)
  end
  if package.loaded[module] ~= nil then return end
  local path = respath .. "extras/" .. module
  if lfs.attributes(path, "mode") ~= "file" then error("the mini-game " .. module .. " is not in " .. path, 0) end
  local chunk, err = loadfile(path)
  if chunk == nil then error(err, 0) end
  local loaded = chunk(module)
  package.loaded[module] = loaded == nil and true or loaded
end

-- Every argument after the identifier goes on to the game (a seed, say).
function run_game(identifier, ...)
  name = module_name(identifier)
  load_game(name)
  local entry = _G["run_game_" .. name]
  if type(entry) ~= "function" then error("the mini-game " .. name .. " has no function run_game_" .. name, 0) end
  return entry(...)
end

-- A mini-game's error stops that game only: the log gets the error with its
-- traceback, the player is told, and the menus or the run go on. What the
-- game returned otherwise.
local function play(identifier, ...)
  local results = { xpcall(run_game, debug.traceback, identifier, ...) }
  if results[1] then return unpack(results, 2, table.maxn(results)) end
  kiv.log("The mini-game " .. identifier .. " stopped because of an error: " .. tostring(results[2]) .. "\n")
  -- Its sounds and keyboards go with it, unless its globals hold them.
  collectgarbage()
  if kb == nil then kb = kiv.keyboard() end
  kb:key_down(kiv.keys.KEY_ENTER)
  kb:clear()
  show_message({ spoken_name(identifier) .. " stopped because of an error." })
  return nil
end

-- The music fades while the next screen already speaks.
local function fade_music()
  music:fade_out(2.5)
end

-- A room's walk-in sound on a run through the house: Enter or Space cuts it
-- short, Escape leaves the run. True when the player left.
local function walk_in(file)
  local s = kiv.sound()
  if not (s:load(file, "") and s:play()) then return false end
  local k = kiv.keyboard()
  while s.playing do
    if k:key_pressed(kiv.keys.KEY_ESCAPE) then
      s:stop()
      return true
    end
    if k:key_pressed(kiv.keys.KEY_ENTER) or k:key_pressed(kiv.keys.KEY_SPACE) then break end
    kiv.rest(0.01)
  end
  s:stop()
  return false
end

-- What a run through the house says at its end, in a message that can be
-- copied.
local function run_summary(survival, played, total, lost_at, left)
  local lines = { survival and "Survival mode is over." or "Linear play is over." }
  if left then
    lines[2] = "You left the run."
  elseif lost_at then
    lines[2] = "You lost at " .. spoken_name(lost_at) .. "."
  elseif survival then
    lines[2] = "You survived every game in the house."
  else
    lines[2] = "You played every game in the house."
  end
  lines[3] = "Games played: " .. played .. "."
  lines[4] = "Total score: " .. total .. "."
  if kb == nil then kb = kiv.keyboard() end
  kb:key_down(kiv.keys.KEY_ENTER) -- the key that ended the last game must not close it
  kb:clear()
  show_message(lines, lines)
end

function linear_play(survival)
  fade_music()
  games = list_available_games()
  if #games == 0 then
    if kb == nil then kb = kiv.keyboard() end
    show_message({ "You don't have any games installed. Please redownload creepstead or contact VKT for assistance." })
    return
  end
  local played, total = 0, 0
  for _, room in ipairs(house) do
    sr:speak_any(spoken_name(room.name))
    if walk_in(room.sound) then return run_summary(survival, played, total, nil, true) end
    hgames = room.games
    shuffled = {}
    for _, identifier in ipairs(hgames) do
      table.insert(shuffled, math.random(1, #shuffled + 1), identifier)
    end
    for _, identifier in ipairs(shuffled) do
      if contains(games, identifier) then
        local score
        result, score = play(identifier)
        played = played + 1
        if type(score) == "number" and score == score and math.abs(score) < math.huge then total = total + score end
        if survival and result == true then return run_summary(survival, played, total, identifier) end
      end
    end
  end
  run_summary(survival, played, total, nil)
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
      fade_music()
      play(identifier)
    elseif choice4 == 2 then
      fade_music()
      kiv.learn_sounds("sounds/" .. module_name(identifier))
    else
      return
    end
    music.gain = 0
    music:play()
  end
end

-- The walk-in sound is the game list's intro: Enter, Space or Escape cut it
-- short, and keys pressed meanwhile act in the list.
local function room_menu(room)
  list_games = list_available_games()
  local items, identifiers = {}, {}
  for _, identifier in ipairs(room.games) do
    if contains(list_games, identifier) then
      identifiers[#identifiers + 1] = identifier
      items[#items + 1] = spoken_name(identifier)
    end
  end
  games = identifiers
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
  local intro = lfs.attributes(room.sound, "mode") == "file" and room.sound or ""
  while true do
    choice3 = games_menu:run_extended(intro, "Select a game from this room...", 1, true)
    -- A walk-in sound that does not play is no reason to leave the room.
    if choice3 == -1 and intro ~= "" then
      choice3 = games_menu:run_extended("", "Select a game from this room...", 1, true)
    end
    intro = ""
    if none and choice3 == back - 1 then
      if not kiv.open_url(buy_url) then announce("The store page could not be opened.") end
    elseif choice3 == 0 or choice3 == -1 or choice3 == back then
      return
    elseif choice3 >= 1 and choice3 < back then
      game_options(identifiers[choice3])
    end
  end
end

function game_menu()
  if #house == 0 then return end
  modes = {}
  for i, room in ipairs(house) do modes[i] = spoken_name(room.name) end
  modes[#modes + 1] = "Back to main menu"
  modes_menu = sounded_menu(modes)
  while true do
    choice2 = modes_menu:run_extended("", "Select a room of the house", 1, true)
    if choice2 == #modes or choice2 == 0 or choice2 == -1 then return end
    if house[choice2] then room_menu(house[choice2]) end
  end
end
