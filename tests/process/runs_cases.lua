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

-- The runs, one list of game names per run of linear_play.
local function runs(survival, times)
  local out = {}
  for i = 1, times do
    os.remove("runs.txt")
    linear_play(survival)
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
    t.eq(table.concat(said, "|"), "first room|second room", "the rooms in house order")
  end)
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
