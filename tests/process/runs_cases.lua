-- Run by test_game_runs.py from a private game folder: linear play and
-- survival mode over the mini-games it installed in extras. Each game writes
-- its name to runs.txt and returns what results.txt says for it.
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv runs test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
require("requires")
sr = kiv.screen_reader()
music = kiv.sound()
math.randomseed(7)

-- A run ends with its summary, a message that Enter closes: Enter is sent,
-- again and again, until the run is over.
local function closing(run)
  os.remove("closed")
  t.later(0.3, "for i in $(seq 100); do [ -e closed ] && break; xdotool keydown Return sleep 0.15 keyup Return; "
    .. "sleep 0.3; done")
  run()
  t.write_file("closed", "")
  kiv.rest(0.5) -- the sender's last Enter must not reach the next run
end

-- The runs, one list of game names per run of linear_play.
local function runs(survival, times)
  local out = {}
  for i = 1, times do
    os.remove("runs.txt")
    closing(function() linear_play(survival) end)
    local text = t.read_file("runs.txt") or ""
    local names = {}
    for name in text:gmatch("[^\n]+") do names[#names + 1] = name end
    out[i] = names
  end
  return out
end

local function results(map)
  local lines = {}
  for name, value in pairs(map) do lines[#lines + 1] = name .. "=" .. tostring(value) end
  t.write_file("results.txt", table.concat(lines, "\n") .. "\n")
end

local mode = kiv.arg[#kiv.arg]

if mode == "installed" then
  t.case("linear play runs each room's installed games once, room by room, in a new order per room", function()
    results({ b = true })
    local orders = {}
    for i, names in ipairs(runs(false, 6)) do
      t.eq(#names, 5, "run " .. i .. ": five installed games ran")
      t.eq(t.sorted({ names[1], names[2], names[3], names[4] }), "a,b,c,d", "run " .. i .. ": the first room first")
      t.eq(names[5], "e", "run " .. i .. ": then the second room's installed game")
      orders[table.concat(names, ",", 1, 4)] = true
    end
    local distinct = 0
    for _ in pairs(orders) do distinct = distinct + 1 end
    t.ok(distinct > 1, "the first room's order changes between runs")
  end)

  t.case("survival mode stops at the first game that returns true", function()
    results({ c = true })
    for i, names in ipairs(runs(true, 6)) do
      t.eq(names[#names], "c", "run " .. i .. ": the last game is the one that returned true")
      for j = 1, #names - 1 do t.ok(names[j] ~= "c", "run " .. i .. ": c ran once") end
      t.ok(#names <= 4, "run " .. i .. ": nothing of the second room ran")
    end
  end)

  t.case("survival mode with no game returning true runs the whole house", function()
    results({})
    local names = runs(true, 1)[1]
    t.eq(#names, 5, "every installed game")
  end)

  t.case("linear play speaks each room's name before its games", function()
    results({})
    speech.settled() -- what earlier runs said may still be on its way
    speech.reset()
    runs(false, 1)
    local said = speech.settled_texts()
    t.eq(table.concat(said, "|", 1, 2), "first room|second room", "the rooms in house order")
    t.ok(said[#said] == "Linear play is over." or said[#said - 1] == "Linear play is over.", "then the summary")
  end)

  t.case("each run ends with its summary: the games played, the score and how it ended", function()
    for _, case in ipairs({
      { false, {}, "Linear play is over. You played every game in the house. Games played: 5. Total score: 0." },
      { true, { c = true }, "Survival mode is over. You lost at c. Games played: %d. Total score: 0." },
      { true, {}, "Survival mode is over. You survived every game in the house. Games played: 5. Total score: 0." },
    }) do
      results(case[2])
      local shown
      local show = show_message
      show_message = function(lines, copy)
        shown = table.concat(lines, " ")
        t.ok(copy ~= nil, "the summary can be copied")
      end
      os.remove("runs.txt")
      local ok, err = pcall(linear_play, case[1])
      show_message = show
      t.ok(ok, tostring(err))
      local played = 0
      for _ in (t.read_file("runs.txt") or ""):gmatch("[^\n]+") do played = played + 1 end
      t.eq(shown, case[3]:format(played), "the summary")
    end
  end)

  -- A game the player left is neither survived nor played: survival ends
  -- there, linear play goes on.
  local all_left = { a = "left", b = "left", c = "left", d = "left", e = "left" }
  for _, case in ipairs({
    -- what, survival, results, games that ran, the summary
    { "survival with every game left ends at the first", true, all_left, 1,
      "Survival mode is over. You left the run. Games played: 0. Total score: 0." },
    { "linear play with every game left goes on, and never says it played or survived them", false, all_left, 5,
      "Linear play is over. You left 5 games. Games played: 0. Total score: 0." },
    { "linear play with one game left plays the others", false, { a = "left" }, 5,
      "Linear play is over. You left 1 game. Games played: 4. Total score: 0." },
    { "survival with the last game left plays the others, then ends", true, { e = "left" }, 5,
      "Survival mode is over. You left the run. Games played: 4. Total score: 0." },
  }) do
    t.case(case[1], function()
      results(case[3])
      local shown = {}
      local show = show_message
      show_message = function(lines) shown[#shown + 1] = table.concat(lines, " ") end
      os.remove("runs.txt")
      local ok, err = pcall(linear_play, case[2])
      show_message = show
      t.ok(ok, tostring(err))
      local ran = {}
      for name in (t.read_file("runs.txt") or ""):gmatch("[^\n]+") do ran[#ran + 1] = name end
      t.eq(#shown, 1, "one message, the summary")
      local summary = shown[1] or ""
      t.ok(not summary:find("survived") and not summary:find("played every game"),
        "never survived or played every game: " .. summary)
      t.eq(summary, case[5], "the summary")
      t.eq(#ran, case[4], "the games that ran")
    end)
  end
elseif mode == "bad" then
  -- The first room's games break on the way out (frontend.BAD_GAMES): each
  -- run still plays every game, the second room's too, ends with its
  -- summary, and leaves the front end's globals as they were.
  local shown = {}
  local real_show_message = show_message
  show_message = function(lines, copy)
    shown[#shown + 1] = table.concat(lines, " ")
    return real_show_message(lines, copy)
  end
  local shared = { "respath", "json", "http", "lfs", "sr", "select", "move", "music", "house", "default_house",
    "buy_url", "next_diagonal", "kiv", "show_message", "announce", "spoken_name", "tostring", "choice", "main_menu" }
  local all = {}
  for _, room in ipairs(house) do
    for _, identifier in ipairs(room.games) do all[#all + 1] = identifier end
  end
  for i, case in ipairs({
    { false, "Linear play is over. You played every game in the house. Games played: %d. Total score: 7." },
    { true, "Survival mode is over. You survived every game in the house. Games played: %d. Total score: 7." },
  }) do
    t.case("a run over games that break on the way out (survival " .. tostring(case[1]) .. ")", function()
      local before = {}
      for j, global_name in ipairs(shared) do before[j] = rawget(_G, global_name) end
      os.remove("runs.txt")
      local ok, err
      closing(function() ok, err = pcall(linear_play, case[1]) end)
      t.ok(ok, "the run ended normally: " .. tostring(err))
      local names = {}
      for name in (t.read_file("runs.txt") or ""):gmatch("[^\n]+") do names[#names + 1] = name end
      t.eq(t.sorted(names), t.sorted(all), "every game ran once")
      t.eq(shown[#shown], case[2]:format(#all), "the summary")
      for j, global_name in ipairs(shared) do
        t.ok(rawequal(rawget(_G, global_name), before[j]), global_name .. " is as before")
      end
      t.eq(type(kb), "userdata", "kb is a keyboard")
      t.eq(fair_plays, i, "a game's own global stays")
    end)
  end
else
  local message = "You don't have any games installed. Please redownload creepstead or contact VKT for assistance."
local spoken_message = message:gsub("VKT", "V K T")
  for _, survival in ipairs({ false, true }) do
    t.case("no game installed (survival " .. tostring(survival) .. "): the one-line message", function()
      kb = nil
      speech.settled()
      speech.reset()
      -- Enter, held, until the message has closed: the keyboard that reads it
      -- is made only after the music has faded.
      os.remove("closed")
      t.later(0.5, "for i in $(seq 60); do [ -e closed ] && break; xdotool keydown Return sleep 0.2 keyup Return; sleep 0.3; done")
      linear_play(survival)
      t.write_file("closed", "")
      local said = speech.settled_texts()
      t.eq(said[#said], spoken_message, "the message, spoken last, the maker spelled")
      for _, text in ipairs(said) do t.ok(text ~= "first room", "no room walked") end
      t.ok(kb ~= nil, "a keyboard was made")
    end)
  end
end

t.done()
