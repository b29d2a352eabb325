-- .luacheckrc: what luacheck knows of the game's Lua. A global it is not told
-- of is a misspelling, found before play instead of when the line first runs.
-- From the top of the repository: luacheck scripts resources/extras templates
std = "luajit"
max_line_length = 120

-- Mini-game modules have no suffix; the template folder also holds a recipe
-- and a test.
include_files = { "scripts/*.lua", "resources/extras/*", "templates/minigame/*", "templates/minigame3d/*" }
exclude_files = { "templates/minigame/*.*", "templates/minigame3d/*.*", "templates/*/__pycache__/*", "resources/extras/.*" }

-- The engine's namespace, as it registers it: nothing in it is written but
-- the command line.
local kiv_names = {
  "change_volume", "copy_to_clipboard", "create_menu", "credits", "direction_bar", "dynamic_menu", "fade",
  "fade_extended", "game_window", "generic_menu", "get_cpu_name", "get_data_path", "get_dir_children",
  "get_resources_path", "get_setting", "hrir_test", "instructions", "keyboard", "learn_sounds", "load_settings",
  "log", "mouse", "open_url", "play_sound", "play_sound_wait", "play_sound_wait_loaded", "power_bar",
  "replace_file", "resolve_host", "rest", "screen_reader", "set_setting", "show_line", "sound", "sound3d",
  "sound_pool", "sound_pool3d", "timer",
}
local key_names = {
  "KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4", "KEY_5", "KEY_6", "KEY_7", "KEY_8", "KEY_9", "KEY_A", "KEY_ABNT_C1",
  "KEY_ALT", "KEY_ALTGR", "KEY_AT", "KEY_B", "KEY_BACKSLASH", "KEY_BACKSPACE", "KEY_BUTTON_A", "KEY_BUTTON_B",
  "KEY_BUTTON_L1", "KEY_BUTTON_L2", "KEY_BUTTON_R1", "KEY_BUTTON_R2", "KEY_BUTTON_X", "KEY_BUTTON_Y", "KEY_C",
  "KEY_CAPSLOCK", "KEY_CIRCUMFLEX", "KEY_CLOSEBRACE", "KEY_COLON2", "KEY_COMMA", "KEY_CONVERT", "KEY_D",
  "KEY_DELETE", "KEY_DOWN", "KEY_DPAD_CENTER", "KEY_DPAD_DOWN", "KEY_DPAD_LEFT", "KEY_DPAD_RIGHT", "KEY_DPAD_UP",
  "KEY_E", "KEY_END", "KEY_ENTER", "KEY_EQUALS", "KEY_ESCAPE", "KEY_F", "KEY_F1", "KEY_F10", "KEY_F11", "KEY_F12",
  "KEY_F2", "KEY_F3", "KEY_F4", "KEY_F5", "KEY_F6", "KEY_F7", "KEY_F8", "KEY_F9", "KEY_FULLSTOP", "KEY_G", "KEY_H",
  "KEY_HOME", "KEY_I", "KEY_INSERT", "KEY_J", "KEY_K", "KEY_KANA", "KEY_KANJI", "KEY_L", "KEY_LCTRL", "KEY_LEFT",
  "KEY_LSHIFT", "KEY_LWIN", "KEY_M", "KEY_MAX", "KEY_MENU", "KEY_MINUS", "KEY_MODIFIERS", "KEY_N", "KEY_NOCONVERT",
  "KEY_NUMLOCK", "KEY_O", "KEY_OPENBRACE", "KEY_P", "KEY_PAD_0", "KEY_PAD_1", "KEY_PAD_2", "KEY_PAD_3", "KEY_PAD_4",
  "KEY_PAD_5", "KEY_PAD_6", "KEY_PAD_7", "KEY_PAD_8", "KEY_PAD_9", "KEY_PAD_ASTERISK", "KEY_PAD_DELETE",
  "KEY_PAD_ENTER", "KEY_PAD_MINUS", "KEY_PAD_PLUS", "KEY_PAD_SLASH", "KEY_PAUSE", "KEY_PGDN", "KEY_PGUP",
  "KEY_PRINTSCREEN", "KEY_Q", "KEY_QUOTE", "KEY_R", "KEY_RCTRL", "KEY_RIGHT", "KEY_RSHIFT", "KEY_RWIN", "KEY_S",
  "KEY_SCROLLLOCK", "KEY_SEARCH", "KEY_SELECT", "KEY_SEMICOLON", "KEY_SLASH", "KEY_SPACE", "KEY_START", "KEY_T",
  "KEY_TAB", "KEY_THUMBL", "KEY_THUMBR", "KEY_TILDE", "KEY_U", "KEY_UNKNOWN", "KEY_UP", "KEY_V", "KEY_VOLUME_DOWN",
  "KEY_VOLUME_UP", "KEY_W", "KEY_X", "KEY_Y", "KEY_YEN", "KEY_Z",
}

local function fields_of(names)
  local fields = {}
  for _, name in ipairs(names) do fields[name] = {} end
  return fields
end

local kiv_fields = fields_of(kiv_names)
kiv_fields.keys = { fields = fields_of(key_names) }
kiv_fields.arg = { read_only = false, other_fields = true }

-- The shared library's interface: plain globals that its functions read and
-- write and that the front end and every mini-game set (globals.lua says so).
local library_values = {
  "sr", "kb", "move_timer", "pool", "x", "y", "max_x", "max_y", "prev_x", "prev_y", "moved", "next_diagonal",
  "edges", "up", "right", "down", "left",
}
-- Set by one front-end module each (below), read everywhere.
local front_end_values = {
  "respath", "lfs", "json", "http", -- requires
  "select", "move", "buy_url", "fileContents", -- globals
  "house", "default_house", -- house_catalogue
  "music", -- creepstead
}
local library_functions = {
  "drawn_menu", "sounded_menu", "menu_help", "arrow_movement", "format_time", "spoken_name", "announce",
  "announce_kept", "comfort_keys", "show_message", "display_file", "best_score", "keep_score",
}
local game_menu_functions = { "game_menu", "linear_play", "run_game", "list_available_games" }

local function joined(...)
  local all = {}
  for _, list in ipairs({ ... }) do
    for _, name in ipairs(list) do all[#all + 1] = name end
  end
  return all
end

-- A read-only global with any fields: a module table, a function.
local function any_fields(names)
  local defs = {}
  for _, name in ipairs(names) do defs[name] = { other_fields = true } end
  return defs
end

globals = library_values
read_globals = any_fields(joined(front_end_values, library_functions, game_menu_functions))
read_globals.kiv = { fields = kiv_fields }
-- The menu sounds and the music stay, but their settings are anyone's.
for _, sound in ipairs({ "select", "move", "music" }) do
  read_globals[sound].fields = fields_of({ "pan", "gain", "pitch", "loops" })
  for _, setting in pairs(read_globals[sound].fields) do setting.read_only = false end
end

-- Each module that sets a shared global may write it.
files["scripts/requires.lua"] = { globals = { "respath", "lfs", "json", "http" } }
files["scripts/globals.lua"] = { globals = joined({ "select", "move", "buy_url", "fileContents" }, library_functions) }
files["scripts/house_catalogue.lua"] = { globals = { "house", "default_house" } }
-- The start module's own state, kept in globals that game_menu puts back
-- after a game.
files["scripts/creepstead.lua"] = { globals = { "music", "logo_timer", "logoSound", "main_menu", "choice" } }
files["scripts/game_menu.lua"] = {
  globals = joined(game_menu_functions, {
    "games", "files", "name", "list_games", "hgames", "shuffled", "result", "modes", "modes_menu", "choice2",
    "games_menu", "choice3", "menu2", "choice4", "none",
  }),
}
-- LuaSocket's connection objects are called as methods, self or not.
files["scripts/house_download.lua"] = { self = false }

-- A mini-game defines its entry, run_game_<identifier>, and no other global
-- of its own.
local mini_game = { ignore = { "111/run_game_[%w_]+" } }
files["resources/extras/*"] = mini_game
files["templates/minigame/*"] = mini_game
files["templates/minigame3d/*"] = mini_game
