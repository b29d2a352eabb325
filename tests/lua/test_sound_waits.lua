-- test_sound_waits.lua: what sounds do while the engine waits, as heard at the
-- sink: fade_out stepped by kiv.rest and by a menu's wait, the loads that
-- load_later leaves for the next wait, and the effects' voice resting while
-- a menu waits with a key held.
local t = require("testlib")
local audio = require("audiolib")

local title = "kiv sound waits test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)

local AMP = 0.5
local CENTRE = AMP / math.sqrt(2) / 2 -- rms per channel of a centred mono tone
audio.tone("loop.wav", {freq = 440, seconds = 1, amplitude = AMP})
audio.tone("later.wav", {freq = 330, seconds = 0.4, amplitude = AMP})

local function looping(file)
  local s = kiv.sound()
  t.ok(s:load(file or "loop.wav", ""), "load")
  s.loops = true
  return s
end

-- The level in dB (against a centred tone at full gain) of the windows of m
-- that fall in [from, to) seconds after its first sound.
local function level_db(m, from, to)
  local sum, n = 0, 0
  for _, w in ipairs(m.windows) do
    if w.t >= m.active_start + from and w.t < m.active_start + to then sum, n = sum + w.left, n + 1 end
  end
  return n > 0 and audio.db(math.max(sum / n, 1e-9) / CENTRE) or -200
end

t.case("fade_out: kiv.rest steps the level down to -50 dB, then the sound stops and keeps its gain", function()
  local s = looping()
  s.gain = -6
  local m = audio.capture(function()
    t.ok(s:play(), "play")
    kiv.rest(0.3)
    t.eq(s:fade_out(1), true, "fade begun")
    t.eq(s.playing, true, "plays on while it fades")
    kiv.rest(1.3)
  end, {tail = 0.2})
  t.eq(s.playing, false, "stopped at the fade's end")
  t.eq(s.gain, -6, "the gain the script gave it")
  -- Before the fade at -6 dB; then, a tenth of a second at a time, lower and
  -- lower: -6 + (-44) x the share of the second gone.
  t.near(level_db(m, 0.05, 0.25), -6, 1, "before the fade")
  local last = level_db(m, 0.3, 0.4)
  for i = 1, 8 do
    local now = level_db(m, 0.3 + i * 0.1, 0.4 + i * 0.1)
    t.ok(now < last, string.format("lower in tenth %d: %.1f dB after %.1f dB", i, now, last))
    last = now
  end
  t.near(level_db(m, 0.75, 0.85), -6 - 44 * 0.5, 4, "halfway down at half time")
  t.ok(m.active_duration < 1.5, "silent after the fade: " .. m.active_duration)
  -- The next play is at the script's gain again.
  local again = audio.capture(function()
    t.ok(s:play(), "played again")
    kiv.rest(0.4)
    s:stop()
  end)
  t.near(audio.db(again.left.rms / CENTRE), -6, 0.5, "heard at -6 dB again")
end)

-- Each of these ends a fade at once, 0.3 s into a 1 s fade; 1 s later the
-- sound is as the call left it.
local enders = {
  {"play", function(s) t.ok(s:play(), "play") end, true, 0},
  {"a gain", function(s) s.gain = -10 end, true, -10},
  {"stop", function(s) t.ok(s:stop(), "stop") end, false},
  {"pause", function(s) t.ok(s:pause(), "pause") end, false},
  {"a load", function(s) t.ok(s:load("loop.wav", ""), "load") s.loops = true s:play() end, true, 0},
}
for _, e in ipairs(enders) do
  t.case("fade_out is ended by " .. e[1], function()
    local s = looping()
    t.ok(s:play(), "play")
    t.ok(s:fade_out(1), "fade")
    kiv.rest(0.3)
    e[2](s)
    kiv.rest(1)
    t.eq(s.playing, e[3], "playing")
    if e[3] then
      local m = audio.listen(0.3)
      t.near(audio.db(m.left.rms / CENTRE), e[4], 0.5, "level")
    end
    s:stop()
  end)
end

t.case("fade_out: false with nothing playing; no length stops at once; lengths are bounded", function()
  local s = kiv.sound()
  t.eq(s:fade_out(1), false, "nothing loaded")
  t.ok(s:load("loop.wav", ""), "load")
  t.eq(s:fade_out(1), false, "loaded, not playing")
  for _, seconds in ipairs({0, -5, 0 / 0}) do
    t.ok(s:play(), "play")
    t.eq(s:fade_out(seconds), true, "fade of " .. tostring(seconds))
    t.eq(s.playing, false, "stopped at once for " .. tostring(seconds))
  end
  -- A year is a minute: after a second the level has hardly fallen.
  s.loops = true
  t.ok(s:play(), "play")
  t.ok(s:fade_out(3e7), "fade of a year")
  kiv.rest(1)
  local m = audio.listen(0.3)
  t.near(audio.db(m.left.rms / CENTRE), -50 / 60 * 1.15, 0.6, "a minute's fade, a second in")
  s:stop()
end)

-- Runs make(), which returns a sound, and lets that sound go: true once the
-- collector has taken it. The sound lives only in make's own frame.
local function collected(make)
  local seen = setmetatable({}, {__mode = "v"})
  seen[1] = make()
  collectgarbage()
  collectgarbage()
  return seen[1] == nil
end

t.case("a sound collected while it fades is not touched again", function()
  t.ok(collected(function()
    local s = looping()
    t.ok(s:play(), "play")
    t.ok(s:fade_out(0.5), "fade")
    kiv.rest(0.1)
    return s
  end), "collected")
  -- New sounds take the memory the old one had; the waits go on.
  local others = {}
  for i = 1, 20 do others[i] = kiv.sound() end
  local m = audio.capture(function() kiv.rest(0.8) end, {tail = 0})
  t.eq(m.active_duration, 0, "silent once collected")
  t.ok(others[20]:load("loop.wav", ""), "the engine goes on")
end)

t.case("a menu's wait steps a fade, while keys come and while none do", function()
  for _, keys in ipairs({false, true}) do
    local s = looping()
    local menu = kiv.create_menu({"one", "two"}, {})
    -- Heard down to -70 dBFS, 20 dB below the fade's end.
    local m = audio.capture(function()
      t.ok(s:play(), "play")
      t.ok(s:fade_out(1), "fade")
      if keys then
        -- Keys all through the fade; Escape only once it is over, as twelve
        -- quick keys can end before its second does.
        t.later(0.2, "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool key Down; sleep 0.05; done; sleep 0.7;"
          .. " xdotool key Escape")
      else
        t.keys_later(1.5, "Escape")
      end
      t.eq(menu:run_extended("", "", 1, false), 0, "left")
    end, {tail = 0.1, threshold = -70})
    t.eq(s.playing, false, "the fade ended in the menu")
    t.ok(m.active_duration > 0.8 and m.active_duration < 1.3,
      "faded over its second: " .. m.active_duration .. (keys and " (keys coming)" or ""))
    t.ok(level_db(m, 0.6, 0.7) < -25, "down by then: " .. level_db(m, 0.6, 0.7))
  end
end)

-- Every blocking loop waits the engine's way: a fade begun before it ends
-- within it. Each call blocks about a second.
t.case("the bars and text entry step a fade", function()
  local blocking = {
    { "an automatic power bar", function() return kiv.power_bar("loop.wav", 149, 50, 150, 0.01) end, 150 },
    { "an automatic direction bar", function() return kiv.direction_bar("loop.wav", 50, -50, 50, 0.01) end, 50 },
    { "text entry", function()
      t.keys_later(1.0, "a Return")
      return kiv.keyboard():get_chars()
    end, "a" },
  }
  for _, b in ipairs(blocking) do
    local s = looping()
    t.ok(s:play(), b[1] .. ": play")
    t.ok(s:fade_out(0.3), b[1] .. ": fade")
    t.eq(b[2](), b[3], b[1] .. ": its result")
    t.eq(s.playing, false, b[1] .. ": the fade ended within it")
    s:stop()
  end
end)

t.case("load_later: decoded at the next wait; a play and a gain wait for it", function()
  local s = kiv.sound()
  t.eq(s:load_later("later.wav", ""), true, "accepted")
  t.eq(s.active, false, "not decoded yet")
  s.gain = -6
  t.eq(s.gain, -6, "gain kept")
  t.eq(s:play(), true, "play waits")
  t.eq(s.playing, true, "counts as playing")
  local m = audio.capture(function()
    kiv.rest(0.01)
    t.eq(s.active, true, "decoded by the wait")
    t.ok(t.wait_until(function() return not s.playing end, 5), "ends")
  end)
  t.near(m.sounding_duration, 0.4, 0.05, "the whole file")
  t.near(audio.db(m.left.rms / CENTRE), -6, 0.5, "at the gain given before")
  t.near(m.left.frequency, 330, 4, "the file given")
end)

t.case("load_later: stop forgets the play; other uses decode at once; bad names fail", function()
  local s = kiv.sound()
  t.ok(s:load_later("later.wav", ""), "accepted")
  t.ok(s:play(), "play")
  t.ok(s:stop(), "stop")
  t.eq(s.playing, false, "stopped")
  local m = audio.capture(function() kiv.rest(0.5) end, {tail = 0})
  t.eq(m.active_duration, 0, "nothing played")
  t.eq(s.active, true, "decoded all the same")
  local p = kiv.sound()
  audio.tone("later2.wav", {freq = 550, seconds = 0.3})
  t.ok(p:load_later("later2.wav", ""), "accepted")
  p.pitch = 50
  t.eq(p.active, true, "a pitch needs the data: decoded at once")
  t.eq(p.pitch, 50, "pitch set")
  t.eq(kiv.sound():load_later("missing.wav", ""), false, "missing file")
  t.eq(kiv.sound():load_later(".", ""), false, "a folder")
  t.eq(kiv.sound():load_later("a\0b.wav", ""), false, "a NUL in the name")
  local b = kiv.sound()
  t.write_file("bad.wav", "RIFF....WAVEfmt nonsense")
  t.ok(b:load_later("bad.wav", ""), "a regular file is accepted")
  t.ok(b:play(), "play waits")
  kiv.rest(0.01)
  t.eq(b.active, false, "undecodable: never loaded")
  t.eq(b.playing, false, "nothing plays")
  -- Collected before its wait: the wait finds nothing of it.
  audio.tone("later3.wav", {freq = 660, seconds = 0.3})
  t.ok(collected(function()
    local gone = kiv.sound()
    t.ok(gone:load_later("later3.wav", "music"), "accepted")
    t.eq(gone.active, false, "its decoding waits")
    t.ok(gone:play(), "play waits")
    return gone
  end), "collected")
  local quiet = audio.capture(function() kiv.rest(0.3) end, {tail = 0})
  t.eq(quiet.active_duration, 0, "nothing played")
end)

-- Under Windows the voices are DirectSound's, which stay open.
local pulse_voices = package.config:sub(1, 1) == "/"

t.case("a menu waiting with a key held lets the effects' voice rest", function()
  if not pulse_voices then return end
  local music = looping()
  t.ok(music:load("loop.wav", "music"), "music")
  music.loops = true
  t.ok(music:play(), "music plays")
  local blip = kiv.sound()
  t.ok(blip:load("later.wav", ""), "an effect")
  t.ok(blip:play(), "heard once")
  t.eq(audio.voices_at_server(), 2, "music and effects each have a voice")
  local menu = kiv.create_menu({"one", "two"}, {})
  local out = os.getenv("KIV_TEST_DIR") .. "/voices_while_held.txt"
  os.remove(out)
  -- Space held: the keyboard repeats it for as long as it is down, and the
  -- menu never waits a whole quarter second without an event.
  t.later(0.3, "xdotool keydown space; sleep 8; pactl list sink-inputs | grep -c 'media.name = \"Allegro Voice\"' > " ..
    out .. "; xdotool keyup space; sleep 0.2; xdotool key Escape")
  t.eq(menu:run_extended("", "", 1, false), 0, "left")
  t.eq((t.read_file(out) or ""):match("%d+"), "1", "only the music's voice is open after 8 s of a held key")
  music:stop()
end)

t.done()
