-- game_keys.lua: run before a game by test_game_instructions.py. Writes the
-- game's keys, as the kit holds them, to the file KEYS_OUT: "declared ..."
-- (the status and play keys) when the instructions begin, "in_play ..." (the
-- status keys and every key the game read) when it ends. Keys by their
-- kiv.keys names without "KEY_".
local kit = require("mini_game_kit")

-- kiv.keys holds its names as getters.
local names = {}
for name in pairs(getmetatable(kiv.keys).__getters) do
  local code = kiv.keys[name]
  local short = name:match("^KEY_(.+)$")
  if short and (names[code] == nil or short < names[code]) then names[code] = short end
end

local function write(what, codes)
  local list, seen = {}, {}
  for _, code in ipairs(codes) do
    if not seen[code] then list[#list + 1] = names[code] or ("code" .. tostring(code)) end
    seen[code] = true
  end
  table.sort(list)
  local f = assert(io.open(KEYS_OUT, "a"))
  f:write(what, " ", table.concat(list, " "), "\n")
  f:close()
end

local function status_codes(game)
  local codes = {}
  for _, s in ipairs(game.status) do codes[#codes + 1] = s.key end
  return codes
end

local make = kit.game
kit.game = function(settings)
  local game = make(settings)
  local instructions, finish = game.instructions, game.finish
  function game:instructions()
    local codes = status_codes(self)
    for _, code in ipairs(self.play_keys or {}) do codes[#codes + 1] = code end
    write("declared", codes)
    return instructions(self)
  end
  function game:finish(...)
    local codes = status_codes(self)
    for code in pairs(self.asked or {}) do codes[#codes + 1] = code end
    write("in_play", codes)
    return finish(self, ...)
  end
  return game
end
