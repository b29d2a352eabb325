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

local KEEP, LEAVE = "Enter keeps the value", "Escape or Q goes back to Settings without changing it"

-- A choice among values, the current one first under the cursor.
local function choose(prompt, names, current, help)
  local m = menu_of(prompt, names)
  m.help = help
  return m:run_extended("", prompt, current, true)
end

-- The list plays at the level under the cursor: the music itself, or the
-- move sound of each step for the effects. Leaving puts the old level back.
local HEARD_AT = { music_volume = "the music plays", effects_volume = "the move sound plays" }

local function choose_volume(setting, what)
  local names, current = {}, 1
  local before = kiv.get_setting(setting)
  for i, level in ipairs(VOLUMES) do
    names[i] = level .. " percent"
    if level == before then current = i end
  end
  local prompt = what .. " volume"
  local m = menu_of(prompt, names)
  m.help = menu_help(prompt, KEEP, LEAVE, "Up and Down arrows or I and K move, and " .. HEARD_AT[setting]
    .. " at the level under the cursor, Home and End go to the loudest and the silent level")
  m:preview_setting(setting, VOLUMES)
  local choice = m:run_extended("", prompt, current, true)
  kiv.set_setting(setting, VOLUMES[choice] or before)
end

local function choose_speed()
  local names, current = {}, 1
  local rate = kiv.get_setting("voice_rate")
  for i, speed in ipairs(SPEEDS) do
    names[i] = speed[1]
    if speed[1] == speed_name(rate) then current = i end
  end
  local choice = choose("Speed of the built-in voice, used when no screen reader is running", names, current,
    menu_help("Speed of the built-in voice", KEEP, LEAVE))
  if SPEEDS[choice] then kiv.set_setting("voice_rate", SPEEDS[choice][2]) end
end

local actions = {
  function() choose_volume("music_volume", "Music") end,
  function() choose_volume("effects_volume", "Effects") end,
  choose_speed,
  function() kiv.set_setting("say_positions", 1 - kiv.get_setting("say_positions")) end,
  function() kiv.set_setting("braille", 1 - kiv.get_setting("braille")) end,
}

local HELP = menu_help("Settings", "Enter changes the setting: a volume or the voice speed opens its values, the "
  .. "others switch on or off", "Escape or Q goes back to the main menu")

-- Back from a change, only the setting is said, with its value now.
function M.run()
  local position, prompt = 1, "Settings."
  while true do
    local m = menu_of("settings", items())
    m.help = HELP
    local choice = m:run_extended("", prompt, position, true)
    if not actions[choice] then return end
    actions[choice]()
    position, prompt = choice, ""
  end
end

return M
