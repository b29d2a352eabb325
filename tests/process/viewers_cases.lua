-- Run by test_viewers.py with a private kiv-run: its resources folder is ours.
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv viewers test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local res = kiv.get_resources_path()

local manual_prompt = "Use your arrow keys to review the instructions, and enter to return to the main menu."
local credits_prompt = "Use your arrow keys to review the credits, and enter to return to the main menu."

local function write(name, text) t.write_file(res .. name, text) end

local settled_texts = speech.settled_texts

local function view(viewer, keys)
  speech.reset()
  if keys then t.keys_later(0.5, keys) end
  viewer()
  return settled_texts()
end

t.case("no file: the viewers return at once and say nothing", function()
  os.remove(res .. "manual.txt")
  os.remove(res .. "credits.txt")
  t.eq(#view(kiv.instructions), 0, "instructions")
  t.eq(#view(kiv.credits), 0, "credits")
end)

t.case("an empty file returns at once", function()
  write("manual.txt", "")
  t.eq(#view(kiv.instructions), 0, "nothing said")
end)

t.case("lines keep their line breaks; the last may have none", function()
  write("manual.txt", "first line\nsecond line")
  local said = view(kiv.instructions, "Down Down Return")
  t.eq(said[1], manual_prompt, "prompt")
  t.eq(said[2], "first line\n", "first line, spoken after the prompt")
  t.eq(said[3], "second line", "the last line without a break")
  t.eq(said[4], "Bottom.", "two lines only")
  t.eq(#said, 4, "nothing else")
end)

t.case("a blank line is an item of its own", function()
  write("credits.txt", "alpha\n\ngamma\n")
  local said = view(kiv.credits, "Down Down Down Return")
  t.eq(said[1], credits_prompt, "prompt")
  t.eq(table.concat(said, "|", 2), "alpha\n|gamma\n|Bottom.", "three items, the blank one silent")
end)

t.case("Enter on any line and Escape close the viewer", function()
  write("credits.txt", "one\ntwo\nthree\n")
  local said = view(kiv.credits, "Return")
  t.eq(#said, 2, "Enter on the first line")
  said = view(kiv.credits, "Down Return")
  t.eq(said[#said], "two\n", "Enter on the second line")
  said = view(kiv.credits, "End Escape")
  t.eq(said[#said], "three\n", "Escape on the last")
end)

t.case("a line longer than the buffer becomes several items", function()
  write("manual.txt", string.rep("x", 40000) .. "\nend\n")
  local said = view(kiv.instructions, "Down Down Return")
  t.eq(#said[2], 32767, "first piece")
  t.eq(said[3], string.rep("x", 40000 - 32767) .. "\n", "the rest of the line")
  t.eq(said[4], "end\n", "then the next line")
end)

-- Each row: keys after the prompt and first line, then what is said after them.
local five = "one\ntwo\nthree\nfour\nfive\n"
local key_cases = {
  { "Home and End speak the first and last line", "Down End Home Return", { "two\n", "five\n", "one\n" } },
  { "Up at the first line says the top once and stays", "Up Down Return", { "Top.", "two\n" } },
  { "Down at the last line says the bottom once and stays", "End Down Up Return", { "five\n", "Bottom.", "four\n" } },
  { "End on the last line says it again", "End End Return", { "five\n", "five\n" } },
}

for _, row in ipairs(key_cases) do
  local name, keys, expected = row[1], row[2], row[3]
  t.case(name, function()
    for viewer, file in pairs({ [kiv.instructions] = "manual.txt", [kiv.credits] = "credits.txt" }) do
      write(file, five)
      local said = view(viewer, keys)
      t.eq(table.concat(said, "|", 3), table.concat(expected, "|"), file)
    end
  end)
end

t.case("Ctrl stops speech and does nothing else", function()
  write("manual.txt", five)
  speech.reset()
  t.keys_later(0.5, "Control_L Return")
  kiv.instructions()
  local events = speech.settled()
  t.eq(events[#events].kind, "cancel", "a cancel comes last: " .. speech.describe(events))
  t.eq(#settled_texts(), 2, "only the prompt and the first line are said: " .. speech.describe(events))
end)

t.case("a held Down moves on line after line until it is let go", function()
  local lines = {}
  for i = 1, 40 do lines[i] = "line " .. i .. "\n" end
  write("manual.txt", table.concat(lines))
  speech.reset()
  t.later(0.5, "xdotool keydown Down sleep 2 keyup Down sleep 0.5 key Return")
  kiv.instructions()
  local said = settled_texts()
  t.ok(#said - 2 >= 5, "at least five lines on from one press: " .. (#said - 2))
  t.eq(said[#said], "line " .. (#said - 1) .. "\n", "one line at a time, in order")
end)

t.case("a held Down stops at the last line and says the bottom once", function()
  write("credits.txt", "one\ntwo\nthree\n")
  speech.reset()
  t.later(0.5, "xdotool keydown Down sleep 2.5 keyup Down sleep 0.5 key Return")
  kiv.credits()
  t.eq(table.concat(settled_texts(), "|", 2), "one\n|two\n|three\n|Bottom.", "to the end, then the cue")
end)

t.done()
