-- globals: the script library the front end shares with the mini-games. Its
-- functions work on plain globals that the calling script provides (sr, kb,
-- move_timer, pool, x, y, ...); those names are the library's interface.

-- The menu sounds below take the name "select": keep the standard function.
local count_of = select
local keys = kiv.keys
local window_font = require("deployment").window_font

-- Menus are also drawn in the window, for a sighted helper beside the player.
function drawn_menu(items)
  local m = kiv.create_menu(items, {})
  m:set_font(window_font, 24)
  m:set_display()
  return m
end

select = kiv.sound()
select:load("sounds/menu_select.opus")
move = kiv.sound()
move:load("sounds/menu_move.opus")

-- A drawn menu with the menu sounds, as every menu of the front end is.
function sounded_menu(items)
  local m = drawn_menu(items)
  m.select = select
  m.move = move
  return m
end

-- A menu's F1: the screen's name, then its keys as they act there. `enter`
-- and `leave` say what Enter and Escape do on this screen; `moves` replaces
-- the usual moving keys.
local menu_moves = "Up and Down arrows or I and K move, Home and End go to the first and last item, another letter "
  .. "goes to the next item starting with it"
local menu_comforts = "Control stops speech, F2 repeats, Page Up and Page Down set the music volume, with Shift the "
  .. "effects volume."
function menu_help(name, enter, leave, moves)
  return name .. ". " .. (moves or menu_moves) .. ", " .. enter .. ", " .. leave .. ". " .. menu_comforts
end

-- ---- arrow_movement -------------------------------------------------------

local function step_right()
  if x >= max_x then
    move_timer:reset()
    if prev_x ~= x then pool:play_2d(right, x, y, 0, x + 2, y, false) end
    prev_x = x
  else
    prev_x = x
    x = x + 1
    moved = true
  end
end

local function step_left()
  if x <= 1 then
    move_timer:reset()
    if prev_x ~= x then pool:play_2d(left, x, y, 0, x - 2, y, false) end
    prev_x = x
  else
    prev_x = x
    x = x - 1
    moved = true
  end
end

local function step_up()
  if y >= max_y then
    move_timer:reset()
    if prev_y ~= y then pool:play_stationary(up, false) end
    prev_y = y
  else
    prev_y = y
    y = y + 1
    moved = true
  end
end

local function step_down()
  if y <= 1 then
    move_timer:reset()
    if prev_y ~= y then pool:play_stationary(down, false) end
    prev_y = y
  else
    prev_y = y
    y = y - 1
    moved = true
  end
end

-- A diagonal takes one axis per call, alternating.
local function diagonal(horizontal, vertical)
  if next_diagonal == "x" then
    horizontal()
  elseif next_diagonal == "y" then
    vertical()
  end
  next_diagonal = next_diagonal == "x" and "y" or "x"
end

local function straight(step, next_axis)
  next_diagonal = next_axis
  step()
end

-- Tried in this order; the first whose keys are all held moves.
local directions = {
  { { keys.KEY_RIGHT, keys.KEY_UP }, function() diagonal(step_right, step_up) end },
  { { keys.KEY_LEFT, keys.KEY_UP }, function() diagonal(step_left, step_up) end },
  { { keys.KEY_RIGHT, keys.KEY_DOWN }, function() diagonal(step_right, step_down) end },
  { { keys.KEY_LEFT, keys.KEY_DOWN }, function() diagonal(step_left, step_down) end },
  { { keys.KEY_RIGHT }, function() straight(step_right, "y") end },
  { { keys.KEY_LEFT }, function() straight(step_left, "y") end },
  { { keys.KEY_UP }, function() straight(step_up, "x") end },
  { { keys.KEY_DOWN }, function() straight(step_down, "x") end },
}

local function all_held(codes)
  for _, code in ipairs(codes) do
    if not kb:key_down(code) then return false end
  end
  return true
end

function arrow_movement(...)
  local n = count_of("#", ...)
  edges = { ... }
  if n == 4 then
    up, right, down, left = edges[1], edges[2], edges[3], edges[4]
  elseif n == 3 then
    up, right, down, left = edges[1], edges[2], edges[3], edges[2]
  elseif n == 2 then
    up, right, down, left = edges[1], edges[2], edges[1], edges[2]
  elseif n == 1 then
    up, right, down, left = edges[1], edges[1], edges[1], edges[1]
  elseif n == 0 then
    up, right, down, left = "", "", "", ""
  else
    kiv.log("Error in arrow_movement -- wrong number of parameters -- got " .. n .. ", expected 0-4!\n")
  end
  if move_timer.count == 0 then return end
  for _, direction in ipairs(directions) do
    if all_held(direction[1]) then
      direction[2]()
      return
    end
  end
end

-- ---- format_time ----------------------------------------------------------

function format_time(t)
  -- Whole minutes by division: a loop of subtractions would run for ever on
  -- a huge value.
  local minutes = 0
  if math.floor(t / 60) > 0 then
    minutes = math.floor(t / 60)
    t = t - 60 * minutes
  end
  local phrase = ""
  if minutes == 1 then
    phrase = "1 minute"
  elseif minutes > 1 then
    phrase = minutes .. " minutes"
  end
  if minutes >= 1 and t >= 1 then phrase = phrase .. " and " end
  if t == 1 then
    phrase = phrase .. "1 second"
  elseif t > 1 then
    phrase = phrase .. t .. " seconds"
  end
  if phrase == "" then phrase = "0 seconds" end
  return phrase
end

-- ---- what is spoken ----------------------------------------------------------

-- An identifier as it is said: a screen reader reads "_" aloud. The design's
-- room "celler" is said as the word it means.
function spoken_name(identifier)
  return (tostring(identifier):gsub("_", " "):gsub("%f[%a]celler%f[%A]", "cellar"))
end

-- A text that carries state (a life, a score, a result) is heard whole: what
-- comes after it while it is still being said waits its turn instead of
-- cutting it off. The time it takes is an estimate at a usual speech rate.
-- A kept text holds back no longer than itself, nor than kept_most_seconds:
-- a flood of them, or one huge one, must not leave the player's own keys
-- unanswered. Whatever interrupts speech (a menu) has cut the kept text off,
-- so the hold ends there.
local gettime = require("socket").gettime
local kept_most_seconds = 5
local kept_until = 0
local kept_interrupts = nil -- sr.interrupts as the hold began

local function time_to_say(text)
  return math.min(0.4 + 0.07 * #text, kept_most_seconds)
end

local function kept_being_said()
  if gettime() < kept_until and sr.interrupts == kept_interrupts then return true end
  kept_until = 0
  return false
end

-- Speaks text at once, unless a kept text is still being said.
function announce(text)
  text = tostring(text)
  if kept_being_said() then
    sr:speak_any(text)
  else
    sr:speak_any_interrupt(text)
  end
end

-- The same for a text that carries state: what follows waits for it.
function announce_kept(text)
  text = tostring(text)
  announce(text)
  kept_until = math.max(kept_until, gettime() + time_to_say(text))
  kept_interrupts = sr.interrupts
end

-- ---- the keys of every screen --------------------------------------------------

local function shift_held()
  return kb:key_down(keys.KEY_LSHIFT) or kb:key_down(keys.KEY_RSHIFT)
end

-- Ctrl stops speech, F1 speaks help, F2 repeats the last text, Page Up and
-- Page Down set the music volume (with Shift the effects volume).
-- pressed(key) tells whether a key was pressed (kb:key_pressed by default).
-- True when one was handled.
function comfort_keys(help, pressed)
  pressed = pressed or function(key) return kb:key_pressed(key) end
  if pressed(keys.KEY_LCTRL) or pressed(keys.KEY_RCTRL) then
    -- Also ends a kept text's hold: the stop counts as an interruption.
    sr:stop()
  elseif pressed(keys.KEY_F1) then
    announce(help)
  elseif pressed(keys.KEY_F2) then
    -- A kept text still being said is not cut off, even by the repeat.
    if kept_being_said() then
      announce(sr.last_text)
    else
      sr:repeat_last()
    end
  elseif pressed(keys.KEY_PGUP) then
    kiv.change_volume(shift_held() and "effects" or "music", 1)
  elseif pressed(keys.KEY_PGDN) then
    kiv.change_volume(shift_held() and "effects" or "music", -1)
  else
    return false
  end
  return true
end

-- ---- show_message ---------------------------------------------------------

-- Speech spells the maker's name; the clipboard gets the text as written.
local function spelled(line)
  return (tostring(line):gsub("VKT", "V K T"))
end

local function copy_text(text, said)
  if kiv.copy_to_clipboard(text) then
    sr:speak_any(said)
  else
    sr:speak_any("Copying to the clipboard failed.")
    kiv.log("Copying to the clipboard  failed!\n")
  end
end

-- A held arrow steps again after repeat_after seconds, then every repeat_every.
local repeat_after, repeat_every = 0.5, 0.125

function show_message(message, copy)
  local prompt = "Use up and down arrows to navigate, or space to read the whole message. "
  if copy ~= nil then
    prompt = prompt
      .. "Press the letter c to copy the whole message to the clipboard, or shift+c for the current line. "
  end
  prompt = prompt .. "Press enter to continue."
  local lines = #message
  local current = 1
  announce(prompt)
  -- The current line is also drawn in the window, for a sighted helper.
  local function say_current(say)
    (say or announce)(spelled(message[current]))
    kiv.show_line(tostring(message[current]))
  end
  -- A message that can be copied holds a result: its first line is heard
  -- whole before a key moves on.
  if lines > 0 then say_current(copy ~= nil and announce_kept or announce) end
  -- One line up or down; at an end the line stays and a word says which.
  local function step(direction)
    local next_line = current + direction
    if next_line < 1 or next_line > lines then
      announce(direction < 0 and "Top." or "Bottom.")
      return false
    end
    current = next_line
    say_current()
    return true
  end
  local steps = { [keys.KEY_UP] = -1, [keys.KEY_DOWN] = 1 }
  local held, next_step = nil, 0 -- the arrow held, and when it steps again
  repeat
    comfort_keys(prompt)
    if kb:key_pressed(keys.KEY_SPACE) and lines > 0 then
      local all = {}
      for i = 1, lines do all[i] = tostring(message[i]) end
      announce(spelled(table.concat(all, " ")))
    end
    if lines > 0 then
      for key, direction in pairs(steps) do
        if kb:key_pressed(key) then
          held = step(direction) and key or nil
          next_step = gettime() + repeat_after
        end
      end
      if kb:key_pressed(keys.KEY_HOME) then
        current = 1
        say_current()
      elseif kb:key_pressed(keys.KEY_END) then
        current = lines
        say_current()
      end
      -- No key repeats come from some desktops: a held arrow repeats here.
      if held and not kb:key_down(held) then
        held = nil
      elseif held and gettime() >= next_step then
        next_step = gettime() + repeat_every
        if not step(steps[held]) then held = nil end
      end
    end
    if kb:key_pressed(keys.KEY_C) then
      local shift = kb:key_pressed(keys.KEY_LSHIFT) or kb:key_pressed(keys.KEY_RSHIFT)
      if copy == nil then
        sr:speak_any("Nothing to copy.")
      elseif shift then
        local line = tostring(message[current] or "")
        copy_text(line, spelled(line) .. " copied to clipboard!")
      else
        copy_text(table.concat(copy, " "), "Score copied to clipboard!")
      end
    end
    if kb:key_pressed(keys.KEY_U) then
      local address = tostring(message[current] or ""):match("http[%p%w]+")
      if address == nil then
        sr:speak_any("No URL on current line. Nothing to copy.")
      else
        copy_text(address, "The URL " .. address .. " has been copied to the clipboard.")
      end
    end
    kiv.rest(0.005)
  until kb:key_pressed(keys.KEY_ENTER) or kb:key_pressed(keys.KEY_ESCAPE)
end

-- ---- the house and the shared values ----------------------------------------

require("house_catalogue").load()

function display_file(filename)
  fileContents = {}
  kb = kiv.keyboard()
  local f = lfs.attributes(filename, "mode") == "file" and io.open(filename, "r")
  if not f then
    show_message({ "The file " .. filename .. " is missing. Information unavailable." })
    return
  end
  for line in f:lines() do
    if line ~= "" then fileContents[#fileContents + 1] = line end
  end
  f:close()
  if #fileContents == 0 then
    show_message({ "The file " .. filename .. " is empty. Information unavailable." })
  else
    show_message(fileContents)
  end
end

next_diagonal = "x"
buy_url = require("house_catalogue").store_page_address()

-- ---- best scores ------------------------------------------------------------

-- The player's settings (volumes, the built-in voice's speed, ...) are read
-- before anything plays; the engine saves each change there.
kiv.load_settings(kiv.get_data_path("VKT Solutions", "Creepstead") .. "settings.txt")

-- One small file per mini-game in the user data folder holds its best score.
local data_files = require("data_files")

local function score_path(id)
  if type(id) ~= "string" or not id:match("^[%w_]+$") then
    error("a mini-game's identifier is letters, digits and _ only, not " .. tostring(id), 3)
  end
  return kiv.get_data_path("VKT Solutions", "Creepstead") .. "best_" .. id .. ".txt"
end

-- The best score kept for mini-game id; 0 when there is none yet.
function best_score(id)
  local text = data_files.read(score_path(id), 64)
  local best = tonumber(text and text:match("^%s*(%-?[%d.]+)%s*$"))
  if best == nil or best ~= best or best == math.huge or best == -math.huge then return 0 end
  return best
end

-- Keeps score when it beats the best; returns the best and whether it is new.
function keep_score(id, score)
  local best = best_score(id)
  if type(score) ~= "number" or score ~= score or score <= best or score == math.huge then return best, false end
  -- Kept as a whole number, the one form best_score reads back exactly.
  if score ~= math.floor(score) or math.abs(score) >= 2 ^ 53 then
    kiv.log("A best score of " .. id .. " is not a whole number below 2^53: " .. tostring(score) .. "\n")
    return best, false
  end
  if not data_files.save(score_path(id), string.format("%.0f\n", score)) then
    kiv.log("Could not write the best score of " .. id .. "!\n")
    return best, false
  end
  return score, true
end
