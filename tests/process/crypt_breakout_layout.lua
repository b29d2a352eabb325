-- crypt_breakout_layout.lua SEED: the crypt the game makes from SEED, worked
-- out by the game's own code, for a test that plays it:
--   start X Y / exit X Y / ghoul X Y / draft X Y (heard from the start)
--   to_exit X,Y X,Y ... / to_ghoul X,Y ...   (the shortest ways from the start)
local game = dofile(kiv.get_resources_path() .. "/extras/crypt_breakout")
math.randomseed(tonumber(kiv.arg[3]))
local l = game.layout()
local function way(name, to)
  local cells = {}
  for _, c in ipairs(game.route(l, l.start[1], l.start[2], to[1], to[2])) do
    cells[#cells + 1] = c[1] .. "," .. c[2]
  end
  print(name .. " " .. table.concat(cells, " "))
end
print(string.format("start %d %d", l.start[1], l.start[2]))
print(string.format("exit %d %d", l.exit[1], l.exit[2]))
print(string.format("ghoul %d %d", l.ghoul[1], l.ghoul[2]))
print(string.format("draft %d %d", game.draft_cell(l, l.start[1], l.start[2])))
way("to_exit", l.exit)
way("to_ghoul", l.ghoul)
