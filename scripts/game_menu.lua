-- game_menu: the installed mini-games, single play through the house's rooms,
-- and the runs through the whole house (linear play, survival mode).

-- The standard functions the recovery from a game needs, kept whatever a
-- game does to the globals.
local pcall, xpcall, rawget, rawset, rawequal = pcall, xpcall, rawget, rawset, rawequal
local tostring, type, unpack, pairs, ipairs = tostring, type, unpack, pairs, ipairs
local sort, concat, maxn, traceback = table.sort, table.concat, table.maxn, debug.traceback
local byte, sub = string.byte, string.sub
local raw_getmetatable, raw_setmetatable = debug.getmetatable, debug.setmetatable

-- The front end's globals: every one there is once the libraries and the
-- shared library have loaded (kiv, the standard libraries, json, http, lfs,
-- respath, select, move, house, default_house, buy_url, next_diagonal and the
-- library's functions), and those the start module sets afterwards and reads
-- after a game. A game's own (its position, pool, timers, its entry function)
-- are not among them.
local front_end_globals = { "sr", "kb", "music", "main_menu", "choice" }
local later = {}
for _, global_name in ipairs(front_end_globals) do later[global_name] = true end
for global_name in pairs(_G) do
  if not later[global_name] then front_end_globals[#front_end_globals + 1] = global_name end
end

-- What a game may leave in the globals the library reads from it: its own
-- keyboard in kb, and the axis of its next diagonal step.
local left_by_games = {
  kb = function(v) return type(v) == "userdata" end,
  next_diagonal = function(v) return v == "x" or v == "y" end,
}

local function take_globals()
  local values = {}
  for i, global_name in ipairs(front_end_globals) do values[i] = rawget(_G, global_name) end
  return { values = values, metatable = raw_getmetatable(_G) }
end

-- Puts the front end's globals back as they were; the names a game changed
-- beyond what it may, sorted.
local function put_back_globals(taken)
  local changed = {}
  for i, global_name in ipairs(front_end_globals) do
    local now, was = rawget(_G, global_name), taken.values[i]
    if not rawequal(now, was) then
      rawset(_G, global_name, was)
      local may = left_by_games[global_name]
      if not (may and may(now)) then changed[#changed + 1] = global_name end
    end
  end
  sort(changed)
  if not rawequal(raw_getmetatable(_G), taken.metatable) then
    raw_setmetatable(_G, taken.metatable)
    changed[#changed + 1] = "the metatable of _G"
  end
  return changed
end

-- An error's text for the log, whatever the value: a __tostring that fails or
-- gives no text is named instead, and a text longer than the bound is cut
-- before anything copies it. The bound is the engine's for its "ERR: " lines:
-- any real message fits many times over, and the start of data that got into
-- an error is enough to know it. With its traceback, an entry stays within
-- four times that.
local ERROR_TEXT_BOUND = 4096

local function cut(text, bound)
  if #text <= bound then return text end
  -- Not inside a UTF-8 sequence.
  local at = bound
  while at > bound - 3 and byte(text, at + 1) >= 0x80 and byte(text, at + 1) < 0xC0 do at = at - 1 end
  return sub(text, 1, at) .. "... [cut: " .. #text .. " bytes in all]"
end

local function error_text(value)
  local ok, text = pcall(tostring, value)
  if not ok or type(text) ~= "string" then
    return "(an error value of type " .. type(value) .. " whose __tostring "
      .. (ok and ("gave a " .. type(text)) or "failed") .. ")"
  end
  return cut(text, ERROR_TEXT_BOUND)
end

-- The traceback is taken where the error was raised.
local function game_error(value)
  return cut(traceback(error_text(value), 2), 4 * ERROR_TEXT_BOUND)
end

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

-- The engine's debug switch (kiv-run, or the game with --debug): an author
-- edits a game between two plays and hears the edit at the next.
local reload_games = package.loaded.kiv_debug == true

-- A link's own text, or nil for a file that is none (or a platform whose
-- LuaFileSystem cannot tell).
local function link_target(path)
  local ok, target = pcall(lfs.symlinkattributes, path, "target")
  if ok and type(target) == "string" and target ~= "" then return target end
  return nil
end

-- The file a staged link stands for (the build tree links extras/ to the
-- game's source): errors and tracebacks then name the file the author edits.
-- A copy (an installed or packaged game) is named as it is. At most 8 links.
local function source_of(path)
  for _ = 1, 8 do
    local target = link_target(path)
    if not target then return path end
    if target:sub(1, 1) ~= "/" and not target:find("^%a:[/\\]") then
      target = (path:match("^(.*[/\\])") or "") .. target
    end
    path = target
  end
  return path
end

-- A mini-game is loaded from its file in extras, by that exact path and no
-- other: not from the game folder, nor from a search path. Loaded once, as
-- require would; under the debug switch read again at every play, its entry
-- function replaced (or gone, when the file no longer defines it).
local function load_game(module)
  if module:sub(1, 1) == "." or module:find("[/\\%z]") then
    error("the mini-game identifier " .. string.format("%q", module) .. " is refused", 0)
  end
  if package.loaded[module] ~= nil and not reload_games then return end
  local path = respath .. "extras/" .. module
  if lfs.attributes(path, "mode") ~= "file" then error("the mini-game " .. module .. " is not in " .. path, 0) end
  local chunk, err = loadfile(source_of(path))
  if chunk == nil then error(err, 0) end
  if reload_games then rawset(_G, "run_game_" .. module, nil) end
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
-- traceback, the player is told, and the menus or the run go on. Whatever
-- the game did to the front end's globals is undone, and the log names them.
-- What the game returned otherwise.
local function play(identifier, ...)
  local taken = take_globals()
  local results = { xpcall(run_game, game_error, identifier, ...) }
  local changed = put_back_globals(taken)
  if not results[1] then
    -- Not text only when the handler itself failed (out of memory).
    local report = type(results[2]) == "string" and results[2] or error_text(results[2])
    kiv.log("The mini-game " .. identifier .. " stopped because of an error: " .. report .. "\n")
  end
  if #changed > 0 then
    kiv.log("The mini-game " .. identifier .. " changed globals of the front end, now put back: "
      .. concat(changed, ", ") .. "\n")
  end
  if results[1] then return unpack(results, 2, maxn(results)) end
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
-- copied. Games the player left are not among those played.
local function run_summary(survival, played, total, lost_at, left, games_left)
  local lines = { survival and "Survival mode is over." or "Linear play is over." }
  if left then
    lines[2] = "You left the run."
  elseif lost_at then
    lines[2] = "You lost at " .. spoken_name(lost_at) .. "."
  elseif games_left > 0 then
    lines[2] = "You left " .. games_left .. (games_left == 1 and " game." or " games.")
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

-- The runs and menus go on from locals: the globals they also write are
-- names a game may use for its own.
function linear_play(survival)
  fade_music()
  local installed = list_available_games()
  if #installed == 0 then
    if kb == nil then kb = kiv.keyboard() end
    show_message({ "You don't have any games installed. Please redownload creepstead or contact VKT for assistance." })
    return
  end
  local played, total, games_left = 0, 0, 0
  for _, room in ipairs(house) do
    sr:speak_any(spoken_name(room.name))
    if walk_in(room.sound) then return run_summary(survival, played, total, nil, true, games_left) end
    hgames = room.games
    shuffled = {}
    for _, identifier in ipairs(hgames) do
      table.insert(shuffled, math.random(1, #shuffled + 1), identifier)
    end
    for _, identifier in ipairs(shuffled) do
      if contains(installed, identifier) then
        local score, ended
        result, score, ended = play(identifier)
        if type(score) == "number" and score == score and math.abs(score) < math.huge then total = total + score end
        -- A game left is not survived: it ends a survival run, and linear
        -- play goes on.
        if ended == "left" then
          if survival then return run_summary(survival, played, total, nil, true, games_left) end
          games_left = games_left + 1
        else
          played = played + 1
          if survival and result == true then
            return run_summary(survival, played, total, identifier, false, games_left)
          end
        end
      end
    end
  end
  run_summary(survival, played, total, nil, false, games_left)
end

local store_items = {
  none = "You have no games from this room. You can download them by pressing enter here!",
  some = "There are some games from this room you don't have. You can download them by pressing enter here!",
}

-- Play or learn the sounds of one game until the player goes back to the
-- games of its room.
local function game_options(identifier, room_name)
  local menu = sounded_menu({ "Play", "learn sounds", "back" })
  menu2 = menu
  local name = spoken_name(identifier)
  menu.help = menu_help(name, "Enter on Play starts the game, on learn sounds its sound lesson, on back goes back",
    "Escape or Q goes back to the games of " .. room_name)
  local prompt = name .. ". Select an option from the menu"
  while true do
    local choice = menu:run_extended("", prompt, 1, true)
    choice4 = choice
    if choice == 1 then
      fade_music()
      play(identifier)
    elseif choice == 2 then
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
  local store = false
  if #items == 0 then
    items[#items + 1] = store_items.none
    store = true
  elseif #items < #room.games then
    items[#items + 1] = store_items.some
    store = true
  end
  none = store
  items[#items + 1] = "Back to room selection"
  local menu = sounded_menu(items)
  games_menu = menu
  local room_name = spoken_name(room.name)
  menu.help = menu_help(room_name, store and "Enter opens a game's options, on the download entry the store page"
    or "Enter opens the game's options", "Escape or Q goes back to the rooms of the house")
  local prompt = room_name .. ". Select a game from this room..."
  local back = #items
  local intro = lfs.attributes(room.sound, "mode") == "file" and room.sound or ""
  while true do
    local choice = menu:run_extended(intro, prompt, 1, true)
    -- A walk-in sound that does not play is no reason to leave the room.
    if choice == -1 and intro ~= "" then
      choice = menu:run_extended("", prompt, 1, true)
    end
    choice3 = choice
    intro = ""
    if store and choice == back - 1 then
      if not kiv.open_url(buy_url) then announce("The store page could not be opened.") end
    elseif choice == 0 or choice == -1 or choice == back then
      return
    elseif choice >= 1 and choice < back then
      game_options(identifiers[choice], room_name)
    end
  end
end

function game_menu()
  if #house == 0 then return end
  modes = {}
  for i, room in ipairs(house) do modes[i] = spoken_name(room.name) end
  local back = #modes + 1
  modes[back] = "Back to main menu"
  local menu = sounded_menu(modes)
  modes_menu = menu
  menu.help = menu_help("Rooms of the house", "Enter goes into the room", "Escape or Q goes back to the main menu")
  while true do
    local choice = menu:run_extended("", "Rooms of the house. Select a room of the house", 1, true)
    choice2 = choice
    if choice == back or choice == 0 or choice == -1 then return end
    if house[choice] then room_menu(house[choice]) end
  end
end
