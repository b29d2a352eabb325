-- The menu's answers to the player's comfort keys, by real keys: F1 help, F2
-- repeat, Page Up and Page Down for the volumes (as recorded at the sink),
-- item places, and the intro sound a key skips.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local title = "kiv menu keys test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local dir = os.getenv("KIV_TEST_DIR")

local HELP = "Up and Down arrows or I and K move, Home and End go to the first and last item, another letter goes " ..
  "to the next item starting with it, Enter selects, Escape or Q goes back. Control stops speech, F2 repeats, Page " ..
  "Up and Page Down set the music volume, with Shift the effects volume."

local function menu_of(texts)
  local m = kiv.dynamic_menu(#texts)
  for i, text in ipairs(texts) do m:add_item_text(text, i) end
  return m
end

local abc = menu_of({ "one", "two", "three" })

-- Runs m from item 1 after the intro "Choose", the item spoken; the keys go
-- one at a time, each once the one before has been answered. Returns the
-- result, what was said and the events.
local function drive(m, keys)
  speech.reset()
  local mark = t.speech_mark()
  t.when_said("Choose", t.step_keys_cmd(mark, keys))
  local r = m:run_extended("", "Choose", 1, true)
  local ev = speech.settled()
  local said = {}
  for _, e in ipairs(ev) do
    if e.kind == "speak" then said[#said + 1] = e.text end
  end
  return r, table.concat(said, "|"), ev
end

-- The event just before the last time `text` was spoken.
local function before_last(ev, text)
  for i = #ev, 1, -1 do
    if ev[i].kind == "speak" and ev[i].text == text then return ev[i - 1] and ev[i - 1].kind end
  end
  return nil
end

t.case("repeat_last before anything was said: false and silent", function()
  speech.reset()
  t.eq(kiv.screen_reader():repeat_last(), false, "nothing to repeat")
  t.eq(#speech.settled(), 0, "nothing said nor cancelled")
end)

t.case("F1 says the help, F2 says again the last line, whatever interrupted it", function()
  local cases = {
    { help = "", keys = "F1 Return", said = "Choose|one|" .. HELP, last = HELP },
    { help = "Pick a room.", keys = "F1 Return", said = "Choose|one|Pick a room.", last = "Pick a room." },
    { help = "", keys = "Down F2 Return", said = "Choose|one|two|two", last = "two", result = 2 },
    { help = "", keys = "F1 F2 Return", said = "Choose|one|" .. HELP .. "|" .. HELP, last = HELP },
    -- A volume level is news F2 passes over.
    { help = "", keys = "Next F2 Return", said = "Choose|one|Music 90 percent|one", last = "one" },
    { help = "", keys = "Prior Return", said = "Choose|one|Music 100 percent", last = "Music 100 percent" },
  }
  for _, c in ipairs(cases) do
    abc.help = c.help
    t.eq(abc.help, c.help, "help as set")
    local r, said, ev = drive(abc, c.keys)
    t.eq(r, c.result or 1, c.keys .. ": result")
    t.eq(said, c.said, c.keys .. " with help " .. string.format("%q", c.help))
    t.eq(before_last(ev, c.last), "cancel", c.keys .. ": the answer interrupts: " .. speech.describe(ev))
    t.ok(kiv.set_setting("music_volume", 100), "music back to 100")
  end
  abc.help = ""
end)

t.case("say_positions: the place follows the item, queued; F2 says the item", function()
  local six = menu_of({ "one", "two", "three", "four", "five", "six" })
  t.ok(kiv.set_setting("say_positions", 1), "places on")
  local r, said, ev = drive(six, "Down F2 Return")
  t.eq(r, 2, "result")
  t.eq(said, "Choose|one|1 of 6|two|2 of 6|two", "places said")
  t.eq(before_last(ev, "2 of 6"), "speak", "the place waits behind the item: " .. speech.describe(ev))
  t.ok(kiv.set_setting("say_positions", 0), "places off")
  r, said = drive(six, "Down Return")
  t.eq(said, "Choose|one|two", "no places by default")
end)

t.case("preview_setting: every move sets the setting to the value of the item reached", function()
  local m = menu_of({ "one", "two", "three" })
  t.eq(m:preview_setting("no_such_setting", { 1, 2, 3 }), false, "a name that is no setting is refused")
  t.eq(m:preview_setting("music_volume", { 100, "not a number", 40, 10 }), true, "previewing the music volume")
  local cases = {
    { keys = "Down Down Return", result = 3, level = 40, before = 70 },
    -- An item whose value is no number changes nothing.
    { keys = "Down Return", result = 2, level = 70, before = 70 },
    { keys = "Up Return", result = 3, level = 40, before = 70 },
    { keys = "Down Down Down Return", result = 1, level = 100, before = 70 },
  }
  for _, c in ipairs(cases) do
    kiv.set_setting("music_volume", c.before)
    local r = drive(m, c.keys)
    t.eq(r, c.result, c.keys .. ": result")
    t.eq(kiv.get_setting("music_volume"), c.level, c.keys .. ": the level of the last item reached")
  end
  t.eq(m:preview_setting("", {}), true, "the preview ended")
  t.ok(kiv.set_setting("music_volume", 70), "music at 70")
  drive(m, "Down Down Return")
  t.eq(kiv.get_setting("music_volume"), 70, "after the end, moves change nothing")
  t.ok(kiv.set_setting("music_volume", 100), "music back to 100")
end)

-- ---- Ctrl, letters and held arrows ----------------------------------------------

t.case("Ctrl alone stops speech: a cancel, nothing said, the menu stays on its item", function()
  for _, key in ipairs({ "Control_L", "Control_R" }) do
    speech.reset()
    local mark = t.speech_mark()
    t.when_said("two", t.cancel_key_cmd(mark, key) .. "; xdotool key Return")
    t.when_said("one", "xdotool keydown Down sleep 0.2 keyup Down")
    local r = abc:run_extended("", "Choose", 1, true)
    local ev = speech.settled()
    t.eq(r, 2, key .. ": still on item 2")
    -- xdotool presses Control_R with Control_L under the harness's X server:
    -- each press is a cancel.
    local said = speech.describe(ev):gsub("(, cancel), cancel$", "%1")
    t.eq(said, 'cancel, speak "Choose", speak "one", cancel, speak "two", cancel', key .. ": a cancel and nothing else")
  end
end)

t.case("a letter moves to the next item starting with it, wrapping, in either case", function()
  -- An item without text is never found.
  local fruit = menu_of({ "apple", "banana", "", "avocado", "cherry", "Apricot" })
  local cases = {
    { keys = "b Return", said = "Choose|apple|banana", result = 2 },
    { keys = "a Return", said = "Choose|apple|avocado", result = 4 },
    { keys = "a a Return", said = "Choose|apple|avocado|Apricot", result = 6 },
    { keys = "a a a Return", said = "Choose|apple|avocado|Apricot|apple", result = 1 },
    { keys = "Up c Return", said = "Choose|apple|Apricot|cherry", result = 5 },
    { keys = "shift+c Return", said = "Choose|apple|cherry", result = 5 },
    -- The only item with its letter is said again.
    { keys = "c c Return", said = "Choose|apple|cherry|cherry", result = 5 },
  }
  for _, c in ipairs(cases) do
    local r, said = drive(fruit, c.keys)
    local resent = t.take_resent()
    t.eq(r, c.result, c.keys .. ": result")
    t.eq(said, c.said, c.keys .. ": spoken" .. (resent and (" (keys sent again: " .. resent .. ")") or ""))
  end
end)

t.case("I, K and Q keep their meaning over items starting with them", function()
  local m = menu_of({ "ice", "queen", "kite", "igloo", "mango" })
  local cases = {
    { keys = "k Return", said = "Choose|ice|queen", result = 2 },
    { keys = "i Return", said = "Choose|ice|mango", result = 5 },
    { keys = "m q", said = "Choose|ice|mango", result = 0 },
  }
  for _, c in ipairs(cases) do
    local r, said = drive(m, c.keys)
    t.eq(r, c.result, c.keys .. ": result")
    t.eq(said, c.said, c.keys .. ": spoken")
  end
end)

t.case("a held arrow steps on by itself until it is let go; a tap moves one item", function()
  local texts = {}
  for i = 1, 40 do texts[i] = "item " .. i end
  local long = menu_of(texts)
  local cases = {
    { key = "Down", hold = 2, least = 5 },
    { key = "Up", hold = 2, least = 5 },
    { key = "Down", hold = 0, least = 1, most = 1 },
  }
  for _, c in ipairs(cases) do
    speech.reset()
    -- After the key-up, longer than the repeat's delay: nothing more may move.
    t.when_said("item 1", string.format("xdotool keydown %s sleep %.1f keyup %s; sleep 1; xdotool key Return",
      c.key, c.hold, c.key))
    local r = long:run_extended("", "Choose", 1, true)
    local said = speech.settled_texts()
    local moves = #said - 2
    local name = string.format("%s held %.1f s", c.key, c.hold)
    t.ok(moves >= c.least, name .. ": at least " .. c.least .. " moves, got " .. moves)
    if c.most then t.ok(moves <= c.most, name .. ": at most " .. c.most .. " moves, got " .. moves) end
    local expected = c.key == "Down" and 1 + moves or (1 - moves - 1) % #texts + 1
    t.eq(r, expected, name .. ": the run ends on the last item said")
    t.eq(said[#said], "item " .. expected, name .. ": the last item said")
  end
end)

-- ---- the volumes, as the sink hears them ----------------------------------------

local music = kiv.sound()
t.ok(music:load(audio.tone(dir .. "/music.wav", { seconds = 2, freq = 440 }), "music"), "music loaded")
music.loops = true
local effect = kiv.sound()
t.ok(effect:load(audio.tone(dir .. "/effect.wav", { seconds = 2, freq = 880 }), "default"), "effect loaded")
effect.loops = true
local spatial = kiv.sound3d()
t.ok(spatial:load(audio.tone(dir .. "/spatial.wav", { seconds = 2, freq = 660 })), "3D sound loaded")
spatial.loops = true
t.ok(spatial:set_coords(0, 0, 0), "3D sound at the listener")

-- The louder channel's level of one looping sound, once the server plays
-- what the engine mixes now (music has a long queue).
local function level(s)
  t.ok(s:play(), "play")
  kiv.rest(0.8)
  local m = audio.listen(0.5)
  s:stop()
  kiv.rest(0.3)
  return math.max(m.left.rms, m.right.rms)
end

local function levels()
  return { music = level(music), effects = level(effect), spatial = level(spatial) }
end

t.case("Page Down lowers the music, with Shift the effects and the 3D sounds, 3 dB a step", function()
  local cases = {
    { keys = "Next Next Next Return", said = "Music 90 percent|Music 80 percent|Music 70 percent",
      db = { music = -9, effects = 0, spatial = 0 }, setting = "music_volume" },
    { keys = "shift+Next shift+Next shift+Next Return", said = "Effects 90 percent|Effects 80 percent|Effects 70 percent",
      db = { music = 0, effects = -9, spatial = -9 }, setting = "effects_volume" },
  }
  for _, c in ipairs(cases) do
    local before = levels()
    local r, said = drive(abc, c.keys)
    t.eq(r, 1, c.keys .. ": result")
    t.eq(said, "Choose|one|" .. c.said, c.keys .. ": spoken")
    t.eq(kiv.get_setting(c.setting), 70, c.setting)
    local after = levels()
    for _, group in ipairs({ "music", "effects", "spatial" }) do
      local change = audio.db(after[group] / before[group])
      t.near(change, c.db[group], 1, string.format("%s: %s changed by %.2f dB", c.keys, group, change))
    end
    t.ok(kiv.set_setting("music_volume", 100) and kiv.set_setting("effects_volume", 100), "both back to 100")
  end
end)

-- ---- the intro sound ----------------------------------------------------------------

t.case("an intro sound: Enter, Space and Escape only skip it; another key skips it and acts", function()
  local intro = audio.tone(dir .. "/intro.wav", { seconds = 20, freq = 330 })
  local cases = {
    { key = "Return", after_text = "Choose", after = "Down Return" },
    { key = "space", after_text = "Choose", after = "Down Return" },
    { key = "Escape", after_text = "Choose", after = "Down Return" },
    { key = "Down", after_text = "two", after = "Return" },
  }
  for _, c in ipairs(cases) do
    speech.reset()
    t.keys_later(0.8, c.key)
    t.when_said(c.after_text, "xdotool key --delay 150 " .. c.after)
    local r = abc:run_extended(intro, "Choose", 1, false)
    t.eq(r, 2, c.key .. " during the intro: the menu went on to item 2")
    t.eq(table.concat(speech.settled_texts(), "|"), "Choose|two", c.key .. ": spoken")
  end
end)

t.done()
