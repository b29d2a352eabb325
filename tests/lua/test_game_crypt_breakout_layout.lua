-- test_game_crypt_breakout_layout.lua: the crypts crypt_breakout makes from
-- its seeds: always a way out, the same crypt for the same seed, and the
-- draft heard from every cell leading on toward the exit.
local t = require("testlib")

local game = dofile(kiv.get_resources_path() .. "/extras/crypt_breakout")
local SEEDS = 1000

local function crypt(seed)
  math.randomseed(seed)
  return game.layout()
end

-- The open cells as text: two crypts are the same when these are.
local function picture(l)
  local rows = {}
  for y = l.height - 1, 0, -1 do
    local row = {}
    for x = 0, l.width - 1 do
      local c = game.is_open(l, x, y) and "." or "#"
      if x == l.start[1] and y == l.start[2] then c = "S" end
      if x == l.exit[1] and y == l.exit[2] then c = "E" end
      if x == l.ghoul[1] and y == l.ghoul[2] then c = "G" end
      row[#row + 1] = c
    end
    rows[#rows + 1] = table.concat(row)
  end
  return table.concat(rows, "\n")
end

t.case("every seed's crypt has a way out, and every chamber can be reached", function()
  for seed = 1, SEEDS do
    local l = crypt(seed)
    local where = "seed " .. seed .. "\n" .. picture(l)
    local way = game.route(l, l.start[1], l.start[2], l.exit[1], l.exit[2])
    t.ok(way and #way > 0, "a way from the start to the exit: " .. where)
    local last = way[#way]
    t.ok(last[1] == l.exit[1] and last[2] == l.exit[2], "the way ends at the exit: " .. where)
    local x, y = l.start[1], l.start[2]
    for _, c in ipairs(way) do
      t.eq(math.abs(c[1] - x) + math.abs(c[2] - y), 1, "one step at a time: " .. where)
      t.ok(game.is_open(l, c[1], c[2]), "over open cells: " .. where)
      x, y = c[1], c[2]
    end
    for j = 0, l.rows - 1 do
      for i = 0, l.cols - 1 do
        local cx, cy = i * 4 + 2, j * 4 + 2
        t.ok(game.route(l, l.start[1], l.start[2], cx, cy), "chamber " .. i .. "," .. j .. ": " .. where)
      end
    end
    local start_room = game.chamber_of(l, l.start[1], l.start[2])
    local exit_room = game.chamber_of(l, l.exit[1], l.exit[2])
    local lair = game.chamber_of(l, l.ghoul[1], l.ghoul[2])
    t.ok(start_room and exit_room and start_room ~= exit_room, "the exit is in another chamber: " .. where)
    t.ok(lair ~= start_room and lair ~= exit_room, "the ghoul starts away from the start and the exit: " .. where)
    -- A doorway is an open wall cell between two chambers.
    for _, d in ipairs(l.doors) do
      t.eq(game.chamber_of(l, d[1], d[2]), nil, "a doorway is in a wall: " .. where)
      t.ok(d[1] > 0 and d[2] > 0 and d[1] < l.width - 1 and d[2] < l.height - 1, "not in the outer wall: " .. where)
    end
  end
end)

t.case("the same seed makes the same crypt; other seeds make others", function()
  local seen = {}
  local kinds = 0
  for seed = 1, 200 do
    local p = picture(crypt(seed))
    t.eq(picture(crypt(seed)), p, "seed " .. seed .. " again")
    if not seen[p] then
      seen[p] = true
      kinds = kinds + 1
    end
  end
  t.ok(kinds > 100, "200 seeds make " .. kinds .. " different crypts")
end)

t.case("the draft is heard from the next doorway on the way out, or from the exit", function()
  for seed = 1, 100 do
    local l = crypt(seed)
    for y = 0, l.height - 1 do
      for x = 0, l.width - 1 do
        if game.is_open(l, x, y) and not (x == l.exit[1] and y == l.exit[2]) then
          local dx, dy = game.draft_cell(l, x, y)
          local where = string.format("seed %d, cell %d,%d, draft %d,%d", seed, x, y, dx, dy)
          local way = game.route(l, x, y, l.exit[1], l.exit[2])
          local door
          for _, c in ipairs(way) do
            if not door and game.chamber_of(l, c[1], c[2]) == nil then door = c end
          end
          if door then
            t.ok(dx == door[1] and dy == door[2], "the first doorway ahead: " .. where)
            -- Walking to the draft never takes the player further from the exit.
            local via = #game.route(l, x, y, dx, dy) + #game.route(l, dx, dy, l.exit[1], l.exit[2])
            t.eq(via, #way, "on the way out: " .. where)
          else
            t.ok(dx == l.exit[1] and dy == l.exit[2], "no doorway ahead: the exit: " .. where)
            t.eq(game.chamber_of(l, x, y) or game.chamber_of(l, l.exit[1], l.exit[2]),
              game.chamber_of(l, l.exit[1], l.exit[2]), "only in or at the exit's chamber: " .. where)
          end
        end
      end
    end
  end
end)

t.done()
