-- The dynamic menu driven by real keys; what it says is read back from the
-- speech server's transcript.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")
local K = kiv.keys

local title = "kiv menu test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)

local dir = os.getenv("KIV_TEST_DIR")
local function tone(name, seconds, freq)
  return audio.tone(dir .. "/" .. name, { seconds = seconds, freq = freq or 440 })
end
local blip = tone("blip.wav", 0.15, 660)
local intro = tone("intro.wav", 0.3, 330)

local function menu_of(texts)
  local m = kiv.dynamic_menu(#texts)
  for i, text in ipairs(texts) do m:add_item_text(text, i) end
  return m
end

local settled_events = speech.settled
local function settled_texts() return table.concat(speech.settled_texts(), "|") end

-- Runs fn while keys arrive in the window; returns fn's result and what was
-- said during the run.
local function drive(keys, fn, delay)
  speech.reset()
  if keys then t.keys_later(delay or 0.4, keys) end
  local result = fn()
  return result, settled_texts()
end

local abc = { "one", "two", "three" }

t.case("starting position", function()
  local m = menu_of(abc)
  for _, c in ipairs({ { 0, 1, "one" }, { 4, 1, "one" }, { 99, 1, "one" }, { 2, 2, "two" }, { 3, 3, "three" } }) do
    local r, said = drive("Return", function() return m:run_extended("", "", c[1], true) end)
    t.eq(r, c[2], "start " .. c[1])
    t.eq(said, c[3], "spoken for start " .. c[1])
    t.eq(m.position, c[2], "position after the run")
  end
end)

t.case("movement always wraps, whatever wrap holds", function()
  local m = menu_of(abc)
  for _, wrap in ipairs({ false, true }) do
    m.wrap = wrap
    local r, said = drive("Up Return", function() return m:run_extended("", "", 1, false) end)
    t.eq(r, 3, "Up on the first")
    t.eq(said, "three", "Up spoken")
    r, said = drive("Down Return", function() return m:run_extended("", "", 3, false) end)
    t.eq(r, 1, "Down on the last")
    t.eq(said, "one", "Down spoken")
  end
  local r, said = drive("k k k i i Down Return", function() return m:run_extended("", "", 1, false) end)
  t.eq(r, 3, "K, I and the arrows")
  t.eq(said, "two|three|one|three|two|three", "every move spoken")
end)

t.case("Home and End; already there, they say the item again", function()
  local m = menu_of(abc)
  local cases = {
    { "Home Return", 1, 1, "one" }, { "End Return", 3, 3, "three" },
    { "Home Return", 3, 1, "one" }, { "End Return", 1, 3, "three" },
  }
  for _, c in ipairs(cases) do
    speech.reset()
    t.keys_later(0.4, c[1])
    t.eq(m:run_extended("", "", c[2], false), c[3], c[1] .. " from " .. c[2])
    local ev = settled_events()
    t.eq(settled_texts(), c[4], c[1] .. " from " .. c[2] .. " spoken")
    t.eq(ev[1] and ev[1].kind, "cancel", "interrupting: " .. speech.describe(ev))
  end
end)

t.case("Escape and Q leave with 0 whatever allow_escape holds", function()
  local m = menu_of(abc)
  for _, allow in ipairs({ false, true }) do
    m.allow_escape = allow
    t.eq((drive("Escape", function() return m:run("", "") end)), 0, "Escape, allow_escape " .. tostring(allow))
    t.eq((drive("Down q", function() return m:run("", "") end)), 0, "Q, allow_escape " .. tostring(allow))
    t.eq(m.position, 2, "position kept after leaving")
  end
end)

-- No item starts with "a". Held longer, an arrow repeats (test_menu_keys.lua).
t.case("other keys are ignored, a key held under half a second acts once", function()
  local m = menu_of(abc)
  t.eq((drive("a Right space Left Return", function() return m:run("", "") end)), 1, "other keys")
  speech.reset()
  t.later(0.4, "xdotool keydown Down; sleep 0.3; xdotool keyup Down; sleep 1; xdotool key Return")
  t.eq(m:run("", ""), 2, "held Down moves once")
  t.eq(settled_texts(), "two", "spoken once")
end)

t.case("a menu of one item announces it again on Up and Down", function()
  local m = menu_of({ "alone" })
  local r, said = drive("Down Up Return", function() return m:run("", "") end)
  t.eq(r, 1, "result")
  t.eq(said, "alone|alone", "announced twice")
end)

t.case("run speaks only the intro; run_extended speaks the item after it", function()
  local m = menu_of(abc)
  local r, said = drive("Return", function() return m:run("", "Choose one") end)
  t.eq(r, 1, "run")
  t.eq(said, "Choose one", "only the intro")
  r, said = drive("Return", function() return m:run_extended("", "Choose one", 2, true) end)
  t.eq(r, 2, "run_extended")
  t.eq(said, "Choose one|two", "intro, then the item")
  local ev = speech.events()
  t.eq(ev[1].kind, "cancel", "the intro interrupts: " .. speech.describe(ev))
  t.eq(ev[#ev].kind, "speak", "the item is queued behind it: " .. speech.describe(ev))
end)

t.case("an intro sound is played before the menu starts", function()
  local m = menu_of(abc)
  local r, said = drive("Down Return", function() return m:run(intro, "Choose") end, 0.8)
  t.eq(r, 2, "result")
  t.eq(said, "Choose|two", "spoken")
end)

t.case("failures before any key: -1 and nothing said", function()
  local m = menu_of(abc)
  local r, said = drive(nil, function() return m:run(dir .. "/missing.wav", "Choose") end)
  t.eq(r, -1, "missing intro sound")
  t.eq(said, "", "nothing spoken")
  local s = kiv.dynamic_menu(2)
  s:add_item_text("first", 1)
  s:add_item_sound(dir .. "/missing.wav", 1)
  r, said = drive(nil, function() return s:run_extended("", "Choose", 1, true) end)
  t.eq(r, -1, "missing sound of the starting item")
  t.eq(said, "", "nothing spoken")
  local empty = kiv.dynamic_menu(0)
  r, said = drive(nil, function() return empty:run_extended("", "Choose", 1, true) end)
  t.eq(r, -1, "a menu without items")
  t.eq(said, "", "nothing spoken")
  t.eq(#speech.events(), 0, "nor cancelled")
end)

t.case("items with a sound and no text, and a missing item sound on the way", function()
  local m = kiv.dynamic_menu(3)
  m:add_item_text("one", 1)
  m:add_item_sound(blip, 2)
  m:add_item_text("three", 3)
  m:add_item_sound(dir .. "/missing.wav", 3)
  local r, said = drive("Down Down Return", function() return m:run("", "") end)
  t.eq(r, 3, "result")
  t.eq(said, "three", "the sound-only item says nothing; a missing sound is silent")
  t.eq(m.items, 3, "count")
end)

t.case("add_item_* out of range and reset", function()
  local m = kiv.dynamic_menu(2)
  m:add_item_text("zero", 0)
  m:add_item_text("three", 3)
  m:add_item_text("two", 2)
  m:add_item_text("one", 1)
  m:add_item_text("first", 1) -- replaces
  t.eq(m.items, 2, "count")
  local r, said = drive("Down Return", function() return m:run_extended("", "", 1, true) end)
  t.eq(r, 2, "result")
  t.eq(said, "first|two", "texts as stored")
  m.wrap, m.allow_escape = true, true
  m:reset(false, 3)
  t.eq(m.items, 3, "count after reset")
  t.eq(m.position, 0, "position after reset")
  t.eq(m.wrap, true, "an incomplete reset keeps wrap")
  m:add_item_text("new", 3)
  r, said = drive("Up Return", function() return m:run_extended("", "", 1, true) end)
  t.eq(r, 3, "result after reset")
  t.eq(said, "new", "old texts are gone")
  m:reset(true, 1)
  t.eq(m.wrap, false, "a complete reset clears wrap")
  t.eq(m.allow_escape, false, "and allow_escape")
  m:reset(false, -4)
  t.eq(m.items, 0, "a negative count is no items")
  t.raises(function() kiv.dynamic_menu(2000000) end, "a menu holds at most 1000000 items")
  for _, n in ipairs({-1, 2^32, 0/0, math.huge}) do
    t.raises(function() kiv.dynamic_menu(n) end, "bad argument #1 to 'dynamic_menu' (number has no integer representation)",
             tostring(n))
  end
  t.raises(function() m:reset(true, 5000000) end, "a menu holds at most 1000000 items")
  t.eq(m.items, 0, "a refused reset changes nothing")
end)

t.case("fonts", function()
  local m = menu_of(abc)
  t.eq(m:set_font("", 20), false, "no file")
  t.eq(m:set_font(dir .. "/missing.ttf", 20), false, "missing file")
  t.eq(m:set_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20), true, "DejaVu")
  m:set_display()
  t.eq((drive("Down Return", function() return m:run("", "") end)), 2, "runs with a font and the window")
  m:reset(true, 1)
  t.eq(m:set_font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 12), true, "a new font after reset")
end)

t.case("the select sound is heard to its end before the run returns", function()
  local m = menu_of(abc)
  local select = kiv.sound()
  t.ok(select:load(tone("select.wav", 0.6, 880), "default"), "select loaded")
  m.select = select
  t.keys_later(0.4, "Return")
  local rec = audio.record()
  local r = m:run("", "")
  local heard = rec:stop({ tail = 0.05 })
  t.eq(r, 1, "result")
  t.eq(select.playing, false, "the select sound had ended")
  t.ok(heard.active_duration > 0.45, "heard before the return: " .. heard.active_duration .. " s")
  m.select = nil
end)

t.case("the move sound restarts on every move; item sounds play", function()
  local m = menu_of(abc)
  local move = kiv.sound()
  t.ok(move:load(blip, "default"), "move loaded")
  m.move = move
  t.keys_later(0.4, "Down")
  t.keys_later(1.2, "Return")
  local rec = audio.record()
  t.eq(m:run("", ""), 2, "result")
  t.ok(rec:stop().active_duration > 0.1, "the move sound was heard")
  m.move = nil
  local quiet = menu_of(abc)
  t.keys_later(0.4, "Down")
  t.keys_later(1.2, "Return")
  rec = audio.record()
  t.eq(quiet:run("", ""), 2, "result")
  t.eq(rec:stop().active_duration, 0, "no move sound, no item sounds: silence")
  local sounded = kiv.dynamic_menu(2)
  sounded:add_item_text("one", 1)
  sounded:add_item_sound(blip, 2)
  t.keys_later(0.4, "Down")
  t.keys_later(1.2, "Return")
  rec = audio.record()
  t.eq(sounded:run("", ""), 2, "result")
  t.ok(rec:stop().active_duration > 0.1, "the item's sound was heard")
end)

t.done()
