-- The script library the front end shares with the mini-games: show_message,
-- format_time, arrow_movement and display_file, loaded as the game loads it.
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv script library test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
require("requires")
sr = kiv.screen_reader()
local dir = os.getenv("KIV_TEST_DIR")

t.case("the shared values", function()
  t.eq(next_diagonal, "x", "next_diagonal")
  t.ok(type(buy_url) == "string" and buy_url ~= "", "buy_url")
  t.ok(select ~= nil and move ~= nil and type(select) ~= "function", "the menu sounds")
  t.ok(rawequal(house, default_house), "house")
end)

-- ---- show_message -----------------------------------------------------------

local prompt = "Use up and down arrows to navigate, or space to read the whole message. "
local copy_sentence = "Press the letter c to copy the whole message to the clipboard, or shift+c for the current line. "
local enter = "Press enter to continue."

-- Each key once the message has answered the one before (its first line, for
-- the first key): a key that comes before the loop polls would be lost.
local function shown(message, copy, keys)
  kb = kiv.keyboard()
  speech.settled()
  speech.reset()
  local mark = t.speech_mark()
  t.later(0, t.said_times_cmd(mark, message[1], 1) .. "; " .. t.step_keys_cmd(mark, keys .. " Return"))
  show_message(message, copy)
  local resent = t.take_resent()
  return speech.settled_texts(), resent and (" (keys sent again: " .. resent .. ")") or ""
end

local message_cases = {
  { "a one-line message: Down and Up say the bottom and the top", { "only line" }, nil, "Down Up",
    { prompt .. enter, "only line", "Bottom.", "Top." } },
  { "lines do not wrap: past the last the bottom is said once; Space reads them all", { "one", "two", "three" },
    { "x" }, "Down Down Down Up Up space",
    { prompt .. copy_sentence .. enter, "one", "two", "three", "Bottom.", "two", "one", "one two three" } },
  { "Home and End go to the first and last line and say it", { "one", "two", "three" }, nil, "End Home Up End Down",
    { prompt .. enter, "one", "three", "one", "Top.", "three", "Bottom." } },
  { "without copy text c and Shift+c have nothing to copy", { "a" }, nil, "c shift+c",
    { prompt .. enter, "a", "Nothing to copy.", "Nothing to copy." }, "before" },
  { "c copies the copy text joined with blanks", { "a" }, { "Score:", "42" }, "c",
    { prompt .. copy_sentence .. enter, "a", "Score copied to clipboard!" }, "Score: 42" },
  { "Shift+c copies the current line; VKT spoken spelled, copied unchanged", { "a", "by VKT" }, { "x" },
    "Down shift+c", { prompt .. copy_sentence .. enter, "a", "by V K T", "by V K T copied to clipboard!" }, "by VKT" },
  { "U without an address", { "no address here" }, nil, "u",
    { prompt .. enter, "no address here", "No URL on current line. Nothing to copy." }, "before" },
  { "U copies from http up to and including a comma", { "see http://vkt.example/a?b=1, then" }, nil, "u",
    { prompt .. enter, "see http://vkt.example/a?b=1, then",
      "The URL http://vkt.example/a?b=1, has been copied to the clipboard." }, "http://vkt.example/a?b=1," },
}

for _, c in ipairs(message_cases) do
  local name, message, copy, keys, expected, clipboard = c[1], c[2], c[3], c[4], c[5], c[6]
  t.case("show_message: " .. name, function()
    t.ok(kiv.copy_to_clipboard("before"), "clipboard set")
    local said, resent = shown(message, copy, keys)
    t.eq(table.concat(said, "|"), table.concat(expected, "|"), "spoken" .. resent)
    if clipboard then t.eq(t.clipboard(), clipboard, "clipboard") end
  end)
end

t.case("show_message: a held Down moves on line after line, to the last, and says the bottom once", function()
  local message = {}
  for i = 1, 8 do message[i] = "line " .. i end
  kb = kiv.keyboard()
  speech.settled()
  speech.reset()
  t.when_said("line 1", "xdotool keydown Down sleep 2.5 keyup Down sleep 0.5 keydown Return sleep 0.2 keyup Return")
  show_message(message)
  local said = speech.settled_texts()
  t.eq(table.concat(said, "|", 2), table.concat(message, "|") .. "|Bottom.", "every line in turn, then the cue")
end)

t.case("show_message: Ctrl stops speech and the line stays", function()
  for _, key in ipairs({ "Control_L", "Control_R" }) do
    kb = kiv.keyboard()
    speech.settled()
    speech.reset()
    local mark = t.speech_mark()
    t.later(0, t.said_cmd("one") .. "; " .. t.cancel_key_cmd(mark, key) .. "; " .. t.step_keys_cmd(mark, "Down Return"))
    show_message({ "one", "two", "three" })
    local ev = speech.settled()
    local cancels, texts = 0, {}
    for i = 4, #ev do
      if ev[i].kind == "cancel" then cancels = cancels + 1 else texts[#texts + 1] = ev[i].text end
    end
    t.eq(speech.describe({ ev[3], ev[4] }), 'cancel, speak "one"', key .. ": the first line")
    t.eq(table.concat(texts, "|"), "one|two", key .. ": only the next line said after it")
    -- Down's own interruption besides Ctrl's.
    t.ok(cancels >= 2, key .. ": a cancel for Ctrl: " .. speech.describe(ev))
  end
end)

t.case("show_message: Escape closes it too", function()
  kb = kiv.keyboard()
  speech.reset()
  t.later(0, t.said_cmd("x") .. "; " .. t.step_keys_cmd(t.speech_mark(), "Escape"))
  show_message({ "x" })
end)

-- ---- kept texts ---------------------------------------------------------------

local huge = string.rep("A result line far longer than any status. ", 50)

-- Each row: what is said first, the seconds waited after it, and whether
-- announce then still waits its turn (no cancel) or interrupts.
local kept_cases = {
  { "a kept text still being said: announce waits its turn", function() announce_kept(huge) end, 0, true },
  { "a flood of kept texts holds back no longer than the last", function()
    for i = 1, 1000 do announce_kept("Score: " .. i .. ".") end
  end, 1.5, false },
  { "a huge kept text holds back 5 s at most", function() announce_kept(huge) end, 5.5, false },
  { "a menu's interrupt ends the hold", function()
    announce_kept(huge)
    local menu = kiv.create_menu({ "one" }, {})
    local mark = t.speech_mark()
    t.later(0, t.said_times_cmd(mark, "one", 1) .. "; " .. t.step_keys_cmd(mark, "Escape"))
    t.eq(menu:run_extended("", "Pick one.", 1, true), 0, "left the menu")
  end, 0, false },
}

for _, c in ipairs(kept_cases) do
  local name, before, wait, waits_turn = c[1], c[2], c[3], c[4]
  t.case("kept texts: " .. name, function()
    -- Nothing held back from the case before: any interrupt ends a hold.
    t.ok(sr:speak_any_interrupt("Next case."), "spoken")
    before()
    kiv.rest(wait)
    speech.settled()
    speech.reset()
    announce("You moved.")
    local expected = { { kind = "speak", text = "You moved." } }
    if not waits_turn then table.insert(expected, 1, { kind = "cancel" }) end
    t.eq(speech.describe(speech.settled()), speech.describe(expected), "what announce did")
  end)
end

-- ---- format_time ------------------------------------------------------------

local times = {
  { 0, "0 seconds" }, { 1, "1 second" }, { 59, "59 seconds" }, { 60, "1 minute" },
  { 61, "1 minute and 1 second" }, { 135, "2 minutes and 15 seconds" }, { 120.5, "2 minutes" },
  { 15.5, "15.5 seconds" }, { 75.5, "1 minute and 15.5 seconds" }, { 0.5, "0 seconds" }, { -5, "0 seconds" },
  { 3600, "60 minutes" }, { 3601, "60 minutes and 1 second" },
}

t.case("format_time", function()
  for _, c in ipairs(times) do t.eq(format_time(c[1]), c[2], "format_time(" .. c[1] .. ")") end
  t.ok(type(format_time(1e15)) == "string", "a huge value returns")
end)

-- ---- arrow_movement -----------------------------------------------------------

local sox = "sox -n -b 16 -r 44100 -c 1 '%s' synth 0.05 sine %d 2>&1"
local edge = {}
for i, side in ipairs({ "up", "right", "down", "left" }) do
  edge[i] = dir .. "/edge_" .. side .. ".wav"
  t.sh(string.format(sox, edge[i], 300 + 100 * i))
end

-- The real pool, with every call noted.
local calls
local real_pool = kiv.sound_pool(20)
pool = setmetatable({}, {
  __index = function(_, method)
    return function(_, ...)
      calls[#calls + 1] = { method, ... }
      return real_pool[method](real_pool, ...)
    end
  end,
})
move_timer = kiv.timer(100)

local function with_keys(keys, fn)
  for _, k in ipairs(keys) do t.xdo("keydown " .. k) end
  t.settle(0.2)
  local ok, err = pcall(fn)
  for _, k in ipairs(keys) do t.xdo("keyup " .. k) end
  t.settle(0.2)
  assert(ok, err)
end

t.case("arrow_movement: edge sounds by the number of arguments", function()
  kb = kiv.keyboard()
  move_timer.count = 0
  local a, b, c, d = "1st", "2nd", "3rd", "4th"
  local rows = {
    { { a, b, c, d }, "1st,2nd,3rd,4th" }, { { a, b, c }, "1st,2nd,3rd,2nd" }, { { a, b }, "1st,2nd,1st,2nd" },
    { { a }, "1st,1st,1st,1st" }, { {}, ",,," },
    { { "5", "6", "7", "8", "9" }, ",,," }, -- too many: logged, the sounds stay
  }
  for _, row in ipairs(rows) do
    arrow_movement(unpack(row[1]))
    t.eq(table.concat({ up, right, down, left }, ","), row[2], #row[1] .. " arguments")
    t.eq(#edges, #row[1], "edges")
  end
end)

-- Each row: name, keys held, the globals before, the globals and pool calls after.
local movement_cases = {
  { "a step right", { "Right" }, { x = 3, y = 3, prev_x = 3, count = 1 },
    { x = 4, prev_x = 3, moved = true, next_diagonal = "y" }, "" },
  { "right edge, just arrived: one sound two units beyond, timer reset", { "Right" },
    { x = 10, y = 4, prev_x = 9, count = 1 }, { x = 10, prev_x = 10, count = 0 },
    "play_2d(R,10,4,0,12,4,false)" },
  { "right edge, pushing again: silent", { "Right" }, { x = 10, y = 4, prev_x = 10, count = 1 },
    { x = 10, count = 0 }, "" },
  { "left edge", { "Left" }, { x = 1, y = 2, prev_x = 2, count = 1 }, { x = 1, prev_x = 1 },
    "play_2d(L,1,2,0,-1,2,false)" },
  { "top edge", { "Up" }, { x = 2, y = 10, prev_y = 9, count = 1 }, { y = 10, prev_y = 10, next_diagonal = "x" },
    "play_stationary(U,false)" },
  { "bottom edge", { "Down" }, { x = 2, y = 1, prev_y = 2, count = 1 }, { y = 1, prev_y = 1 },
    "play_stationary(D,false)" },
  { "a timer at 0 moves nothing", { "Right" }, { x = 3, y = 3, prev_x = 3, count = 0 }, { x = 3 }, "" },
  { "Right+Down at the right edge sounds the right edge", { "Right", "Down" },
    { x = 10, y = 5, prev_x = 9, count = 1, next_diagonal = "x" }, { x = 10, y = 5, next_diagonal = "y" },
    "play_2d(R,10,5,0,12,5,false)" },
  { "Right+Up from (1, 1), first call: x", { "Right", "Up" },
    { x = 1, y = 1, prev_x = 1, prev_y = 1, count = 1, next_diagonal = "x" }, { x = 2, y = 1, next_diagonal = "y" }, "" },
  { "Right+Up, second call: y", { "Right", "Up" }, { x = 2, y = 1, count = 1, next_diagonal = "y" },
    { x = 2, y = 2, next_diagonal = "x" }, "" },
  { "Left+Up before Right+Down", { "Left", "Up" }, { x = 5, y = 5, count = 1, next_diagonal = "x" },
    { x = 4, y = 5 }, "" },
}

local short = {}
for i, side in ipairs({ "U", "R", "D", "L" }) do short[edge[i]] = side end

for _, c in ipairs(movement_cases) do
  local name, keys, before, after, sounds = c[1], c[2], c[3], c[4], c[5]
  t.case("arrow_movement: " .. name, function()
    kb = kiv.keyboard()
    max_x, max_y, moved = 10, 10, nil
    x, y, prev_x, prev_y = before.x, before.y, before.prev_x or before.x, before.prev_y or before.y
    next_diagonal = before.next_diagonal or "x"
    move_timer.count = before.count
    calls = {}
    with_keys(keys, function() arrow_movement(edge[1], edge[2], edge[3], edge[4]) end)
    for k, v in pairs(after) do
      local actual = k == "count" and move_timer.count or _G[k]
      t.eq(actual, v, k)
    end
    local noted = {}
    for _, call in ipairs(calls) do
      local args = {}
      for i = 2, 8 do
        if call[i] ~= nil then args[#args + 1] = short[call[i]] or tostring(call[i]) end
      end
      noted[#noted + 1] = call[1] .. "(" .. table.concat(args, ",") .. ")"
    end
    t.eq(table.concat(noted, " "), sounds, "pool calls")
  end)
end

-- ---- display_file -----------------------------------------------------------

local function displayed(name)
  speech.settled()
  speech.reset()
  t.hold_keys_later(0.5, "Down Return")
  display_file(name)
  return table.concat(speech.settled_texts(), "|")
end

t.case("display_file: the non-empty lines of a file", function()
  t.write_file(dir .. "/notes.txt", "first\n\n\nsecond\n")
  t.eq(displayed(dir .. "/notes.txt"), prompt .. enter .. "|first|second", "spoken")
  t.eq(#fileContents, 2, "fileContents")
end)

t.case("display_file: a missing file", function()
  local missing = dir .. "/nothere.txt"
  local line = "The file " .. missing .. " is missing. Information unavailable."
  t.eq(displayed(missing), prompt .. enter .. "|" .. line .. "|Bottom.", "spoken")
end)

t.case("display_file: a file of blank lines", function()
  t.write_file(dir .. "/blank.txt", "\n\n")
  local line = "The file " .. dir .. "/blank.txt is empty. Information unavailable."
  t.eq(displayed(dir .. "/blank.txt"), prompt .. enter .. "|" .. line .. "|Bottom.", "spoken")
end)

-- ---- best scores -------------------------------------------------------------

t.case("best scores: kept per game, only when beaten, across a bad file", function()
  local folder = kiv.get_data_path("VKT Solutions", "Creepstead")
  local function kept(id, score)
    local best, new = keep_score(id, score)
    return best .. " " .. tostring(new)
  end
  t.eq(best_score("score_test"), 0, "none yet")
  t.eq(kept("score_test", 12), "12 true", "the first score is the best")
  t.eq(kept("score_test", 7), "12 false", "a lower one is not kept")
  t.eq(kept("other_test", 3), "3 true", "each game has its own")
  t.eq(best_score("score_test"), 12, "read back")
  t.eq(t.read_file(folder .. "best_score_test.txt"), "12\n", "the file")
  t.write_file(folder .. "best_score_test.txt", "twelve")
  t.eq(best_score("score_test"), 0, "a corrupt file counts as none")
  t.eq(kept("score_test", 0 / 0), "0 false", "not a number is never a best")
  -- Only whole numbers are written, so that every best kept reads back.
  t.eq(kept("huge_test", 1e21), "0 false", "1e21 is not kept")
  t.eq(kept("tiny_test", 0.00001), "0 false", "a fraction is not kept")
  t.eq(kept("large_test", 2 ^ 40), "1099511627776 true", "a large whole number")
  t.eq(best_score("large_test"), 2 ^ 40, "read back whole")
  t.eq(t.read_file(folder .. "best_large_test.txt"), "1099511627776\n", "written as an integer")
  lfs.mkdir(folder .. "best_dir_test.txt")
  t.eq(kept("dir_test", 5), "0 false", "a folder in the file's place: nothing kept")
  t.raises(function() keep_score("../escape", 1) end, "letters, digits and _ only", "a path as the identifier")
end)

t.done()
