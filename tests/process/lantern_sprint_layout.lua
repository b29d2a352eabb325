-- lantern_sprint_layout: prints the yards lantern_sprint lays out for each
-- seed given, one line per yard and per thing in it:
--   yard SEED LEVEL DEPTH DITCH LANTERN_X SECONDS
--   hole X Y / bush X Y / dog X Y (a dog's post; it reaches one cell around)
-- usage: kiv-run lantern_sprint_layout.lua MODULE_FILE SEED...
local args = kiv.arg
local game = dofile(args[3])
print("width " .. game.width .. " " .. game.start_x .. " " .. game.good_jump[1] .. " " .. game.good_jump[2])
for i = 4, #args do
  local seed = tonumber(args[i])
  for _, yard in ipairs(game.yards(seed)) do
    print(string.format("yard %d %d %d %d %d %d", seed, yard.level, yard.depth, yard.ditch, yard.lantern_x, yard.seconds))
    for _, kind in ipairs({ "holes", "bushes", "dogs" }) do
      for _, spot in ipairs(yard[kind]) do
        print(string.format("%s %d %d", kind, spot[1], spot[2]))
      end
    end
  end
end
