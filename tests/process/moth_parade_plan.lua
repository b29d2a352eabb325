-- moth_parade_plan: prints the parade that a seed draws, as the game draws it.
-- usage: kiv-run moth_parade_plan.lua MODULE_FILE SEED
-- One line per moth: "moth WAVE STEP GAP X,Y X,Y ...", the flight from the rim
-- to the light; then "porch WIDTH DEPTH LIGHT_X LIGHT_Y WAVES WALK_PERIOD REFILL".
local game = dofile(kiv.arg[3])
math.randomseed(tonumber(kiv.arg[4]))
for n = 1, game.waves do
  local plan = game.plan_wave(n)
  for _, moth in ipairs(plan.moths) do
    local cells = {}
    for i, cell in ipairs(moth.path) do cells[i] = cell[1] .. "," .. cell[2] end
    print(string.format("moth %d %.17g %.17g %s", n, plan.step, moth.gap, table.concat(cells, " ")))
  end
end
print(string.format("porch %d %d %d %d %d %.17g %.17g", game.width, game.depth, game.light_x, game.light_y,
  game.waves, game.walk_period, game.refill))
