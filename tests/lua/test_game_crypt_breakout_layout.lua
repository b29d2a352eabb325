-- test_game_crypt_breakout_layout.lua: the crypts crypt_breakout makes from
-- its seeds (always a way out, the same crypt for the same seed, the ghoul's
-- lair beside the start and off the way, the draft heard from every cell
-- leading on toward the exit) and its rules, played without keys or sound:
-- a player who stands still is warned before the ghoul can catch them, a
-- player who follows the draft meets the ghoul out of its lair, a running
-- step is heard, and new chambers are told.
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
    t.eq(lair, l.lair, "the ghoul starts in its lair: " .. where)
    local beside = false
    for _, d in ipairs(l.doors) do
      local a = game.chamber_of(l, d[1] - 1, d[2]) or game.chamber_of(l, d[1], d[2] - 1)
      local b = game.chamber_of(l, d[1] + 1, d[2]) or game.chamber_of(l, d[1], d[2] + 1)
      if (a == start_room and b == lair) or (a == lair and b == start_room) then beside = true end
    end
    t.ok(beside, "the lair is beside the start, through a doorway: " .. where)
    for _, c in ipairs(way) do
      t.ok(game.chamber_of(l, c[1], c[2]) ~= lair, "the way out does not pass the lair: " .. where)
    end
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

-- ---- the rules ------------------------------------------------------------------

local R = game.rules
local TICK = 0.02
local DIRS = { { 0, 1 }, { 1, 0 }, { 0, -1 }, { -1, 0 } }

-- A play of the crypt of seed, with what happened and when.
local function play(seed)
  local p = game.new_play(crypt(seed))
  p.t, p.log = 0, {}
  return p
end

local function note(p, events)
  for _, e in ipairs(events) do p.log[#p.log + 1] = { t = p.t, kind = e.kind } end
end

-- The ghoul's part until time `until_t` or the end.
local function wait(p, until_t)
  while p.t < until_t and not p.outcome do
    p.t = p.t + TICK
    note(p, game.advance(p, p.t))
  end
end

-- Faces the next cell of the way to the draft and steps, at the pace.
local function follow_draft(p, running)
  wait(p, p.ready)
  if p.outcome then return end
  local dx, dy = game.draft_cell(p.l, p.x, p.y)
  local next_cell = game.route(p.l, p.x, p.y, dx, dy)[1]
  for f, d in ipairs(DIRS) do
    if p.x + d[1] == next_cell[1] and p.y + d[2] == next_cell[2] then
      note(p, game.turn(p, (f - p.facing) % 4))
    end
  end
  note(p, game.step(p, running, p.t))
end

local function first(p, kind)
  for _, e in ipairs(p.log) do
    if e.kind == kind then return e.t end
  end
end

local function count(p, kind, from, to)
  local n = 0
  for _, e in ipairs(p.log) do
    if e.kind == kind and e.t >= from and e.t <= to then n = n + 1 end
  end
  return n
end

t.case("standing still: the ghoul wakes, its steps come, it growls, and it catches only after the growl", function()
  for seed = 1, 200 do
    local p = play(seed)
    wait(p, 120)
    local woke, growl, caught = first(p, "wake"), first(p, "growl"), first(p, "caught")
    local where = "seed " .. seed
    t.ok(woke and woke <= R.lair_seconds + TICK, "woken by lair_seconds: " .. where)
    t.eq(p.outcome, "caught", "a still player is found: " .. where)
    t.ok(growl and caught and caught - growl >= R.growl_seconds - 1e-9,
      string.format("the growl %.2f s before the catch: %s", (caught or 0) - (growl or 0), where))
    t.ok(count(p, "ghoul_step", woke or 0, growl or 0) >= 1, "its steps heard on the way: " .. where)
    t.ok(count(p, "ghoul_step", growl or 0, caught or 0) >= 1, "and while it hunts: " .. where)
  end
end)

t.case("following the draft at a walk: the ghoul is out of its lair before the exit, and the player escapes", function()
  for seed = 1, 1000 do
    local p = play(seed)
    while not p.outcome and p.t < 120 do follow_draft(p, false) end
    local where = "seed " .. seed
    t.eq(p.outcome, "won", "escaped: " .. where)
    local woke, won = first(p, "wake"), first(p, "won")
    t.ok(woke and won and woke <= won and woke < R.lair_seconds, "awake before the exit: " .. where)
    t.eq(first(p, "growl"), nil, "never near enough to be hunted: " .. where)
  end
end)

t.case("a running step within hearing starts a hunt, which running along the draft shakes off", function()
  local shaken = 0
  for seed = 1, 200 do
    local p = play(seed)
    local where = "seed " .. seed
    note(p, game.step(p, false, 0))
    t.eq(first(p, "growl"), nil, "a walking step is not heard: " .. where)
    while not p.outcome and not first(p, "growl") do follow_draft(p, true) end
    t.ok(first(p, "growl") or p.outcome == "won", "running near the lair is heard: " .. where)
    while not p.outcome and p.t < 120 do follow_draft(p, true) end
    t.eq(p.outcome, "won", "escaped at a run: " .. where)
    if first(p, "lost") then shaken = shaken + 1 end
  end
  t.ok(shaken > 20, "the hunt often lost on the way: " .. shaken .. " of 200")
end)

t.case("each new chamber is told once, scored and numbered in the order found", function()
  for seed = 1, 200 do
    local p = play(seed)
    local order = { [game.chamber_of(p.l, p.x, p.y)] = 1 }
    local n = 1
    while not p.outcome and p.t < 120 do
      local before = #p.log
      follow_draft(p, false)
      local room = game.chamber_of(p.l, p.x, p.y)
      local told = 0
      for i = before + 1, #p.log do
        if p.log[i].kind == "chamber" then told = told + 1 end
      end
      if room and not order[room] then
        n = n + 1
        order[room] = n
        t.eq(told, 1, "a new chamber chimes: seed " .. seed)
      else
        t.eq(told, 0, "an old one or a doorway does not: seed " .. seed)
      end
      if room then t.eq(p.found[room], order[room], "numbered in the order found: seed " .. seed) end
    end
    t.eq(p.chambers, n, "chambers found: seed " .. seed)
    t.eq(p.score, R.chamber_score * (n - 1), "scored: seed " .. seed)
  end
end)

t.done()
