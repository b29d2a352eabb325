-- The power bar, the direction bar and the sound-learning menu, by real keys.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local title = "kiv sound tools test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local dir = os.getenv("KIV_TEST_DIR")

local function tone(path, seconds)
  return audio.tone(path, { seconds = seconds })
end
local loop = tone(dir .. "/loop.wav", 0.5)

-- Held for the whole file: while any sound lives the audio output stays up,
-- and a fresh output can take seconds before its first sound is reported
-- finished, while the keys of a case are already on their way.
local warm = kiv.sound()
t.ok(warm:load(tone(dir .. "/warm.wav", 0.1), "default") and warm:play(), "warm-up sound")
t.wait_until(function() return not warm.playing end, 10)

local settled_texts = speech.settled_texts

-- A key held long enough for a loop that polls between rests to see it.
local function hold(key)
  return string.format("xdotool keydown %s; sleep 0.15; xdotool keyup %s", key, key)
end

t.case("automatic runs", function()
  t.eq(kiv.power_bar(loop, 60, 50, 150, 0.01), 61, "power bar: one step above p")
  t.eq(kiv.power_bar(loop, 50, 50, 150, 0.01), 51, "power bar from p = min")
  t.eq(kiv.direction_bar(loop, 20, -50, 50, 0.01), 20, "direction bar ends on d")
  t.eq(kiv.direction_bar(loop, -50, -50, 50, 0.01), -50, "direction bar from d = min")
end)

t.case("a sound that does not load", function()
  t.eq(kiv.power_bar(dir .. "/missing.wav", 60, 50, 150, 0.01), -100, "power bar")
  t.eq(kiv.direction_bar(dir .. "/missing.wav", 20, -50, 50, 0.01), -100, "direction bar")
  t.eq(kiv.power_bar(dir .. "/missing.wav", 0, 50, 150, 0.01), -100, "interactive power bar")
end)

t.case("interactive power bar: Space, Escape, Backspace, Alt+F4", function()
  t.later(0.6, hold("space"))
  local v = kiv.power_bar(loop, 0, 50, 150, 0.01)
  t.ok(v >= 50 and v <= 150, "Space gives the pitch reached: " .. tostring(v))
  t.later(0.4, hold("Escape"))
  t.eq(kiv.power_bar(loop, 0, 50, 150, 0.01), -100, "Escape")
  t.later(0.4, hold("BackSpace"))
  t.eq(kiv.power_bar(loop, 0, 50, 150, 0.01), -101, "Backspace")
  t.later(0.4, "xdotool keydown alt; sleep 0.1; " .. hold("F4") .. "; xdotool keyup alt")
  t.eq(kiv.power_bar(loop, 0, 50, 150, 0.01), -100, "Alt+F4")
  t.later(0.4, hold("F4") .. "; sleep 0.2; " .. hold("space"))
  v = kiv.power_bar(loop, 0, 50, 150, 0.01)
  t.ok(v >= 50 and v <= 150, "F4 alone does not cancel: " .. tostring(v))
end)

t.case("interactive direction bar", function()
  t.later(0.6, hold("space"))
  local v = kiv.direction_bar(loop, 200, -50, 50, 0.01)
  t.ok(v >= -50 and v <= 50, "d above max is interactive; Space gives the pan: " .. tostring(v))
  t.later(0.4, hold("BackSpace"))
  t.eq(kiv.direction_bar(loop, -60, -50, 50, 0.01), -101, "d below min is interactive; Backspace")
  -- The pan cannot pass 100: the sweep waits there for a key.
  t.later(3, hold("space"))
  t.eq(kiv.direction_bar(loop, -200, -50, 150, 0.01), 100, "max above 100 stops at 100")
end)

-- The keys a menu answers, during an interactive sweep of either bar: each
-- is answered, and the sweep goes on until Space ends it with a value.
local shared_keys_help = " Control stops speech, F2 repeats, Page Up and Page Down set the music volume, " ..
  "with Shift the effects volume."
local BARS = {
  { name = "power bar", low = 50, high = 150,
    help = "Power bar. The tone rises and falls; Space sets the power where it is, Escape cancels, " ..
      "Backspace goes back." .. shared_keys_help,
    run = function() return kiv.power_bar(loop, 0, 50, 150, 0.01) end },
  { name = "direction bar", low = -50, high = 50,
    help = "Direction bar. The tone moves from side to side; Space sets the direction where it is, " ..
      "Escape cancels, Backspace goes back." .. shared_keys_help,
    run = function() return kiv.direction_bar(loop, 200, -50, 50, 0.01) end },
}

-- keys: pressed one after another, each once the one before was answered;
-- said(bar): the texts expected; cancel_after: a key answered by silence
-- alone, pressed last.
local SWEEP_KEYS = {
  { keys = "F1", said = function(b) return { b.help } end },
  { keys = "F1 F2", said = function(b) return { b.help, b.help } end },
  { keys = "Next Prior", said = function() return { "Music 90 percent", "Music 100 percent" } end },
  { keys = "shift+Next shift+Prior", said = function() return { "Effects 90 percent", "Effects 100 percent" } end },
  { keys = "F1", cancel_after = "Control_L", said = function(b) return { b.help } end },
}

for _, b in ipairs(BARS) do
  for _, c in ipairs(SWEEP_KEYS) do
    local name = b.name .. ": " .. c.keys .. (c.cancel_after and (" " .. c.cancel_after) or "") ..
      " during the sweep"
    t.case(name, function()
      speech.reset()
      local mark = t.speech_mark()
      -- Each key once the one before was answered; the last (Space, or the
      -- silent key and then Space) without waiting.
      local cmd = t.step_keys_cmd(mark, c.keys .. " " .. (c.cancel_after or "space"))
      if c.cancel_after then cmd = cmd .. "; sleep 0.5; " .. hold("space") end
      t.later(0.5, cmd)
      local v = b.run()
      local events = speech.settled()
      kiv.set_setting("music_volume", 100)
      kiv.set_setting("effects_volume", 100)
      t.ok(v >= b.low and v <= b.high, "the sweep went on; Space gives a value in range: " .. tostring(v))
      t.eq(table.concat(settled_texts(), "|"), table.concat(c.said(b), "|"), "what was said")
      t.eq(t.take_resent(), nil, "every key was answered")
      if c.cancel_after then
        t.eq(events[#events] and events[#events].kind, "cancel", "speech stopped last: " .. speech.describe(events))
      end
    end)
  end
end

-- The tone at the sink while the sweep goes on, before and after a volume key
-- (said when taken): the effects volume lowers it by its 3 dB step, the music
-- volume leaves it.
local function level_db(windows, from, to)
  local sum, n = 0, 0
  for _, w in ipairs(windows) do
    if w.t >= from and w.t < to then
      sum, n = sum + w.left ^ 2 + w.right ^ 2, n + 1
    end
  end
  return n > 0 and 10 * math.log10(sum / n) or -200
end

local VOLUME_KEYS = {
  { key = "shift+Next", said = "Effects 90 percent", drop_db = 3 },
  { key = "Next", said = "Music 90 percent", drop_db = 0 },
}

for _, b in ipairs(BARS) do
  for _, c in ipairs(VOLUME_KEYS) do
    t.case(b.name .. ": the tone at the sink after " .. c.key, function()
      local mark = t.speech_mark()
      local rec = audio.record()
      t.later(0.8, hold(c.key) .. "; " .. t.said_times_cmd(mark, c.said, 1) .. "; sleep 0.8; " .. hold("space"))
      local v = b.run()
      local m = rec:stop({ settle = 0 })
      kiv.set_setting("music_volume", 100)
      kiv.set_setting("effects_volume", 100)
      t.ok(v >= b.low and v <= b.high, "Space gives a value in range: " .. tostring(v))
      local before = level_db(m.windows, m.active_start + 0.1, m.active_start + 0.6)
      local after = level_db(m.windows, m.active_end - 0.6, m.active_end - 0.1)
      t.near(before - after, c.drop_db, 1, string.format("the tone fell by %.1f dB (%.1f, then %.1f dBFS)",
        before - after, before, after))
    end)
  end
end

local learn_intro = "Use your arrow keys to navigate the menu, and enter to play the sound. " ..
  "Pressing space while the sound is playing will stop it."

local as_set = t.sorted

t.case("learn_sounds: which files are listed and how they are named", function()
  t.sh("mkdir -p sounds && cd sounds && touch door-open.opus menu-music.opus step-.ogg a.b.ogg noext " ..
    "one-two-three.wav && mkdir -p folder.wav")
  -- Five items: four names and "back to main menu"; walk them all and leave.
  speech.reset()
  t.keys_later(0.5, "Down Down Down Down Escape")
  kiv.learn_sounds("")
  local said = settled_texts()
  t.eq(said[1], learn_intro, "intro")
  t.eq(#said, 6, "intro and five items: " .. table.concat(said, "|"))
  t.eq(said[6], "back to main menu", "the last item")
  local names = {}
  for i = 2, 5 do names[#names + 1] = said[i] end
  t.eq(as_set(names), "a,door open,noext,one two three", "listed names")
end)

t.case("learn_sounds: F1 says the lesson's keys", function()
  local folder = dir .. "/help"
  t.sh("mkdir -p '" .. folder .. "'")
  tone(folder .. "/bell.wav", 0.3)
  speech.reset()
  t.when_said("bell", t.step_keys_cmd(t.speech_mark(), "F1 Escape"))
  kiv.learn_sounds(folder)
  t.eq(table.concat(settled_texts(), "|"), learn_intro .. "|bell|Sound lesson. Up and Down arrows or I and K move " ..
    "through the sounds, a letter goes to the next sound starting with it, Enter plays the sound, Space stops it, " ..
    "Escape or Q goes back. Control stops speech, F2 repeats, Page Up and Page Down set the music volume, with " ..
    "Shift the effects volume.", "the help")
end)

t.case("learn_sounds: a missing folder leaves only the way back", function()
  speech.reset()
  t.keys_later(0.5, "Down Return")
  kiv.learn_sounds(dir .. "/no-such-folder")
  local said = settled_texts()
  t.eq(table.concat(said, "|"), learn_intro .. "|back to main menu|back to main menu", "one item")
end)

t.case("learn_sounds: play to the end, Space stops, the menu comes back on the item", function()
  local folder = dir .. "/learn"
  t.sh("mkdir -p '" .. folder .. "'")
  tone(folder .. "/short-beep.wav", 0.3)
  speech.reset()
  -- Item 1 plays to its end and the menu comes back on it, silent; Down and
  -- Enter on "back to main menu" end the function.
  t.later(0.5, "xdotool key Return; sleep 1.2; xdotool key Down; sleep 0.3; xdotool key Return")
  kiv.learn_sounds(folder)
  t.eq(table.concat(settled_texts(), "|"), learn_intro .. "|short beep|back to main menu",
    "the item is not spoken again")

  -- A long sound ends only by Space; then Up from item 1 reaches the last.
  os.remove(folder .. "/short-beep.wav")
  tone(folder .. "/long-tone.wav", 40)
  speech.reset()
  t.later(0.5, "xdotool key Return; sleep 0.8; " .. hold("space") .. "; sleep 0.8; xdotool key Up; sleep 0.3; " ..
    "xdotool key Return")
  kiv.learn_sounds(folder)
  t.eq(table.concat(settled_texts(), "|"), learn_intro .. "|long tone|back to main menu", "stopped by Space")
end)

t.case("learn_sounds: the menu listens while a sound plays: a move stops it, Enter plays the next, Escape leaves",
  function()
  local folder = dir .. "/lesson"
  t.sh("mkdir -p '" .. folder .. "'")
  tone(folder .. "/a-long.wav", 40)
  tone(folder .. "/b-long.wav", 40)
  speech.reset()
  -- Enter plays "a long" for a second; Down stops it and says "b long"; a
  -- second of silence; Enter plays "b long"; Escape stops it and leaves.
  t.when_said("a long", "sleep 0.3; xdotool key Return; sleep 1; xdotool key Down; sleep 1; xdotool key Return; " ..
    "sleep 1; xdotool key Escape")
  local rec = audio.record()
  kiv.learn_sounds(folder)
  local m = rec:stop()
  t.eq(table.concat(settled_texts(), "|"), learn_intro .. "|a long|b long", "spoken")
  t.ok(m.sounding_duration > 1.2 and m.sounding_duration < 4,
    "two sounds of about a second each: " .. m.sounding_duration .. " s")
  t.ok(m.gap_duration > 0.5, "silence between them, from Down to Enter: " .. m.gap_duration .. " s")
  t.ok(audio.listen(0.3).active_duration == 0, "Escape stopped the sound")
end)

t.done()
