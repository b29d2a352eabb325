-- Run by test_generic_menu.py with a private kiv-run: its resources folder is
-- ours, and xdg-open is a stand-in that notes the address in "opened.txt".
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv generic menu test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local res = kiv.get_resources_path()
local dir = os.getenv("KIV_TEST_DIR")

local prompt = "Use your arrow keys to navigate the menu, and enter to select."
local support = "Support VKT Games on vkt patron and gain exclusive rewards!"

local function write(name, text) t.write_file(res .. name, text) end


local settled_texts = speech.settled_texts

-- Key groups, each sent once the menu (or viewer) of its turn has spoken:
-- a group is its keys (sent after the menu's prompt), or {keys, text} (sent
-- after that text). Each text counts its own turns, so the third group after
-- the prompt waits for the prompt's third time. Within a group each key waits
-- for the answer to the one before it (t.step_keys_cmd).
local function menu_keys(groups)
  local mark = t.speech_mark()
  local parts, turns = {}, {}
  for _, g in ipairs(groups) do
    local keys, after = g, prompt
    if type(g) == "table" then keys, after = g[1], g[2] end
    turns[after] = (turns[after] or 0) + 1
    parts[#parts + 1] = t.said_times_cmd(mark, after, turns[after]) .. "; sleep 0.2; " .. t.step_keys_cmd(mark, keys)
  end
  t.later(0, table.concat(parts, "; "))
end

-- What X delivered to the window, kept for the failure messages: the key
-- presses xev saw, by name, with any key the steps had to send again.
local xev_log = dir .. "/xev.log"
os.execute(string.format("xev -id %s -event keyboard > '%s' 2>&1 &", t.window(title), xev_log))
local function noted(what)
  local resent = t.take_resent()
  local pressed = {}
  for name in (t.read_file(xev_log) or ""):gmatch("KeyPress event[^\n]*\n[^\n]*\n[^\n]*keysym 0x%x+, ([%w_]+)") do
    pressed[#pressed + 1] = name
  end
  return string.format("%s [X delivered: %s%s]", what, table.concat(pressed, " ", math.max(1, #pressed - 30)),
    resent and ("; sent again: " .. resent) or "")
end

local function walk(n)
  return string.rep("Down ", n)
end

t.case("without manual, sound learning, extras or credits", function()
  os.remove(res .. "manual.txt")
  os.remove(res .. "credits.txt")
  os.remove(res .. "opened.txt")
  speech.reset()
  menu_keys({ "Down Down Down Return" })
  t.eq(kiv.generic_menu({}, "", false, "", ""), "play", noted("item 1 plays"))
  t.eq(table.concat(settled_texts(), "|"), prompt .. "|Play game|" .. support .. "|Exit game|Play game",
    noted("three items"))
  speech.reset()
  menu_keys({ "Down Return", "End Return" })
  t.eq(kiv.generic_menu({}, "", false, "", ""), "exit", noted("the last item exits"))
  local opened = t.read_file(res .. "opened.txt") or ""
  t.ok(opened:match("^%[https://[^\n]+%]\n$") ~= nil, "item 2 opened the patronage page once: " .. opened)
  t.eq(table.concat(settled_texts(), "|"), prompt .. "|Play game|" .. support .. "|" .. prompt ..
    "|Play game|Exit game", noted("the menu came back from item 1"))
end)

t.case("with everything: eight items in order, extras return their text", function()
  write("manual.txt", "manual line\n")
  write("credits.txt", "credits line\n")
  local items = { "Play game", "View instructions", "Learn game sounds.", "A", "B", "view credits", support,
    "Exit game" }
  speech.reset()
  menu_keys({ walk(7) .. "Down Down Down Down Return" })
  t.eq(kiv.generic_menu({ "A", "B" }, "", true, "", ""), "A", noted("A's text"))
  local said = settled_texts()
  t.eq(said[1], prompt, "prompt")
  for i, item in ipairs(items) do t.eq(said[i + 1], item, "item " .. i) end
  t.eq(said[10], "Play game", "wrapped to the first")
  menu_keys({ walk(4) .. "Return" })
  t.eq(kiv.generic_menu({ "A", "B" }, "", true, "", ""), "B", noted("B's text"))
end)

t.case("the viewers and the sound-learning menu come back to the menu", function()
  write("manual.txt", "manual line\n")
  write("credits.txt", "credits line\n")
  t.sh("mkdir -p sounds && touch sounds/click-high.wav")
  local music = dir .. "/music.wav"
  t.sh(string.format("sox -n -b 16 -r 44100 -c 1 '%s' synth 1 sine 220 2>&1", music))
  speech.reset()
  -- Instructions, credits (item 4 of 6: n - 2), learning (with a fade before
  -- it), then Escape (with a fade before the result).
  local learn = "Use your arrow keys to navigate the menu, and enter to play the sound. Pressing space while the " ..
    "sound is playing will stop it."
  menu_keys({ "Down Return", { "Return", "manual line\n" }, "Down Down Down Return", { "Return", "credits line\n" },
    "Down Down Return", { "Down Escape", learn }, "Escape" })
  t.eq(kiv.generic_menu({}, music, true, "", ""), "escape", noted("Escape"))
  local said = table.concat(settled_texts(), "|")
  for _, want in ipairs({ "manual line\n", "credits line\n", "click high", "back to main menu" }) do
    t.ok(said:find(want, 1, true) ~= nil, "heard " .. want .. " in " .. said)
  end
end)

t.case("Escape gives \"escape\" also without music; select and move sounds", function()
  os.remove(res .. "manual.txt")
  os.remove(res .. "credits.txt")
  local blip = dir .. "/blip.wav"
  t.sh(string.format("sox -n -b 16 -r 44100 -c 1 '%s' synth 0.1 sine 880 2>&1", blip))
  menu_keys({ "Escape" })
  t.eq(kiv.generic_menu({ "X" }, "", false, "", ""), "escape", noted("without music"))
  menu_keys({ "Down Return" })
  t.eq(kiv.generic_menu({ "X" }, "", false, blip, blip), "X", noted("with select and move sounds"))
end)

t.done()
