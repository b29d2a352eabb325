-- settings_menu: the player's settings, from the main menu. The engine keeps
-- them and saves every change in the user data folder.
local M = {}

local VOLUMES = { 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0 }
-- The built-in voice's speed, in words a minute.
local SPEEDS = {
  { "slow", 130 },
  { "normal", 175 },
  { "fast", 240 },
  { "very fast", 320 },
}

local function speed_name(rate)
  local best = SPEEDS[1]
  for _, speed in ipairs(SPEEDS) do
    if math.abs(speed[2] - rate) < math.abs(best[2] - rate) then best = speed end
  end
  return best[1]
end

local function items()
  return {
    "Music volume: " .. kiv.get_setting("music_volume") .. " percent",
    "Effects volume: " .. kiv.get_setting("effects_volume") .. " percent",
    "Voice speed: " .. speed_name(kiv.get_setting("voice_rate")),
    "Say item positions: " .. (kiv.get_setting("say_positions") == 1 and "on" or "off"),
    "Braille: " .. (kiv.get_setting("braille") == 1 and "on" or "off"),
    "Back to main menu",
  }
end

-- Menus made by scripts live until the end, so each is made once and its
-- texts are brought up to date.
local made = {}

local function menu_of(key, names)
  local m = made[key]
  if m == nil then
    m = sounded_menu(names)
    made[key] = m
  else
    for i, name in ipairs(names) do m:add_item_text(name, i) end
  end
  return m
end

-- A choice among values, the current one first under the cursor.
local function choose(prompt, names, current)
  return menu_of(prompt, names):run_extended("", prompt, current, true)
end

local function choose_volume(setting, what)
  local names, current = {}, 1
  for i, level in ipairs(VOLUMES) do
    names[i] = level .. " percent"
    if level == kiv.get_setting(setting) then current = i end
  end
  local choice = choose(what .. " volume", names, current)
  if VOLUMES[choice] then kiv.set_setting(setting, VOLUMES[choice]) end
end

local function choose_speed()
  local names, current = {}, 1
  local rate = kiv.get_setting("voice_rate")
  for i, speed in ipairs(SPEEDS) do
    names[i] = speed[1]
    if speed[1] == speed_name(rate) then current = i end
  end
  local choice = choose("Speed of the built-in voice, used when no screen reader is running", names, current)
  if SPEEDS[choice] then kiv.set_setting("voice_rate", SPEEDS[choice][2]) end
end

local actions = {
  function() choose_volume("music_volume", "Music") end,
  function() choose_volume("effects_volume", "Effects") end,
  choose_speed,
  function() kiv.set_setting("say_positions", 1 - kiv.get_setting("say_positions")) end,
  function() kiv.set_setting("braille", 1 - kiv.get_setting("braille")) end,
}

function M.run()
  local position = 1
  while true do
    local choice = menu_of("settings", items()):run_extended("", "Settings", position, true)
    if not actions[choice] then return end
    actions[choice]()
    position = choice
  end
end

return M
