-- test_sound.lua: kiv.sound's state, limits, paused rules, sample cache and bad input.
local t = require("testlib")
local audio = require("audiolib")

audio.tone("tone.wav", {freq = 440, seconds = 0.4})
audio.tone("long.wav", {freq = 440, seconds = 3})

local function release_all()
  collectgarbage()
  collectgarbage()
end

local function le(n, bytes)
  local s = ""
  for _ = 1, bytes do
    s = s .. string.char(n % 256)
    n = math.floor(n / 256)
  end
  return s
end

-- An 8-bit mono WAV of `values` silent samples (sparse: no disk taken).
-- Allegro keeps one byte a value; over 268,435,455 values it is refused.
local function silent_wav(path, values)
  t.write_file(path, "RIFF" .. le(values + 36, 4) .. "WAVEfmt " .. le(16, 4) .. "\1\0\1\0" .. le(44100, 4)
    .. le(44100, 4) .. "\1\0\8\0data" .. le(values, 4))
  t.sh(string.format("truncate -s %d %q", 44 + values, path))
end

-- errors.log past `from` bytes; a text file, whose lines end in "\r\n" on Windows.
local function log_size() return #(t.read_file("errors.log") or "") end
local function log_since(from) return ((t.read_file("errors.log") or ""):sub(from + 1):gsub("\r\n", "\n")) end
local function lines_naming(text, name)
  local n = 0
  for line in text:gmatch("[^\n]+") do
    if line:find(name, 1, true) then n = n + 1 end
  end
  return n
end

t.case("a new sound holds nothing and refuses every operation", function()
  local s = kiv.sound()
  t.eq(s.active, false, "active")
  t.eq(s.playing, false, "playing")
  t.eq(s.paused, false, "paused")
  t.eq(s:play(), false, "play")
  t.eq(s:pause(), false, "pause")
  t.eq(s:stop(), false, "stop")
  s.pan, s.gain, s.pitch, s.loops = 50, -10, 50, true
  t.eq(s.pan, 0, "pan kept")
  t.eq(s.gain, 0, "gain kept")
  t.eq(s.pitch, 100, "pitch kept")
  t.eq(s.loops, false, "loops kept")
end)

t.case("setters store the limited value", function()
  local s = kiv.sound()
  t.ok(s:load("tone.wav", ""), "load")
  local cases = {
    {"gain", 5, 0}, {"gain", -150, -100}, {"gain", -6, -6},
    {"pitch", 250, 250}, {"pitch", 1.6, 1.6},
    -- 0 and below become 1 (speed 0.01), which Allegro refuses below 1/64:
    -- the setter fails and the last accepted pitch stays.
    {"pitch", 0, 1.6}, {"pitch", -20, 1.6}, {"pitch", 1, 1.6},
    {"pan", 150, 100}, {"pan", -150, -100}, {"pan", 20, 20},
    {"loops", true, true}, {"loops", false, false},
  }
  for _, c in ipairs(cases) do
    s[c[1]] = c[2]
    t.eq(s[c[1]], c[3], c[1] .. " = " .. tostring(c[2]))
  end
end)

t.case("load with an empty mixer name is the default mixer", function()
  local a, b = kiv.sound(), kiv.sound()
  t.ok(a:load("tone.wav", ""), "empty name")
  t.ok(b:load("tone.wav", "default"), "default")
  t.ok(a.active and b.active, "both active")
  t.eq(a.gain, 0, "gain after load")
end)

t.case("pause, resume and stop follow the paused rules", function()
  local s = kiv.sound()
  t.ok(s:load("long.wav", ""), "load")
  t.ok(s:play(), "play")
  t.ok(s.playing, "playing")
  t.ok(s:pause(), "pause")
  t.ok(s:pause(), "second pause")
  t.ok(s.paused, "paused")
  t.eq(s.playing, false, "not playing while paused")
  t.ok(s:stop(), "stop")
  t.ok(s.paused, "stop keeps paused")
  t.ok(s:play(), "play resumes")
  t.eq(s.paused, false, "play clears paused")
  t.ok(s.playing, "playing again")
  t.ok(s:stop(), "stop")
  t.eq(s.playing, false, "stopped")
end)

t.case("a reload keeps the reported pan, pitch and looping", function()
  local s = kiv.sound()
  t.ok(s:load("tone.wav", ""), "load")
  s.pitch, s.pan, s.loops, s.gain = 50, -30, true, -12
  t.ok(s:load("long.wav", ""), "reload")
  t.eq(s.pitch, 50, "pitch")
  t.eq(s.pan, -30, "pan")
  t.eq(s.loops, true, "loops")
  t.eq(s.gain, 0, "gain reset by the load")
end)

t.case("missing, corrupt and odd files give false and keep the loaded sound", function()
  t.write_file("corrupt.wav", "RIFF\36\0\0\0WAVEfmt \16\0\0\0garbagegarbage")
  t.write_file("noise.ogg", string.rep("\255\0", 600))
  t.write_file("empty.wav", "")
  os.execute("mkdir -p folder.wav")
  local s = kiv.sound()
  t.ok(s:load("tone.wav", ""), "good load")
  for _, name in ipairs({"missing.wav", "corrupt.wav", "noise.ogg", "empty.wav", "folder.wav", ""}) do
    t.eq(s:load(name, ""), false, "load " .. name)
  end
  t.ok(s.active, "still active")
  t.ok(s:play(), "previous instance still plays")
  t.ok(s.playing, "playing")
  s:stop()
  local fresh = kiv.sound()
  t.eq(fresh:load("missing.wav", "x"), false, "missing on a named mixer")
  t.eq(fresh.active, false, "fresh stays inactive")
  t.eq(fresh:play(), false, "nothing to play")
end)

t.case("a file is decoded once while any sound lives, and again after the last is gone", function()
  release_all()
  audio.tone("cached.wav", {freq = 440, seconds = 0.4})
  local keeper = kiv.sound()
  t.ok(keeper:load("cached.wav", ""), "first load decodes")
  os.remove("cached.wav")
  local other = kiv.sound()
  t.ok(other:load("cached.wav", ""), "second load from the cache")
  keeper, other = nil, nil
  release_all()
  local next_one = kiv.sound()
  t.eq(next_one:load("cached.wav", ""), false, "cache released with the last sound")
  audio.tone("cached.wav", {freq = 440, seconds = 0.4})
  t.ok(next_one:load("cached.wav", ""), "decoded anew")
  t.ok(next_one:play(), "plays after the restart")
  t.ok(next_one.playing, "playing")
end)

t.case("preload fills the cache and leaves the last file loaded", function()
  release_all()
  audio.tone("p1.wav", {freq = 300, seconds = 0.2})
  audio.tone("p2.wav", {freq = 600, seconds = 0.2})
  local s = kiv.sound()
  s:preload({"p1.wav", "missing.wav", "p2.wav"})
  t.ok(s.active, "active")
  os.remove("p1.wav")
  os.remove("p2.wav")
  local other = kiv.sound()
  t.ok(other:load("p1.wav", ""), "p1 cached")
  t.ok(other:load("p2.wav", ""), "p2 cached")
  s:preload({})
  t.ok(s.active, "empty list changes nothing")
end)

t.case("one file under any spelling of its name is one cached sample, or one failure", function()
  os.execute("mkdir -p sub")
  local here = t.sh("pwd"):gsub("\n$", "")
  local cases = {
    -- name, made how (nil: missing), loads
    { "spelt.wav", function(p) audio.tone(p, {freq = 440, seconds = 0.4}) end, true },
    { "spelt_long.wav", function(p) silent_wav(p, 300000000) end, false },
    { "spelt_missing.wav", nil, false },
  }
  local keeper = kiv.sound()
  for _, c in ipairs(cases) do
    if c[2] then c[2](c[1]) end
    local from = log_size()
    t.eq(keeper:load(c[1], ""), c[3], "first load of " .. c[1])
    -- The others can only come from the first one's entry.
    if c[3] then os.remove(c[1]) end
    for _, name in ipairs({ "./" .. c[1], "sub/../" .. c[1], here .. "/" .. c[1] }) do
      t.eq(kiv.sound():load(name, ""), c[3], name)
    end
    t.eq(lines_naming(log_since(from), c[1]), c[3] and 0 or 1, "lines in the log naming " .. c[1])
  end
end)

t.case("a failed load is logged once while its file stays as it is, and a changed file is read again", function()
  local function tone(p) audio.tone(p, {freq = 440, seconds = 0.4}) end
  local function noise(p) t.write_file(p, string.rep("\255\0", 600)) end
  local cases = {
    -- name, made how (nil: missing), loads, then made how, loads
    { "gone.wav", nil, false, tone, true },
    { "noisy.ogg", noise, false, tone, true },
    { "too_long.wav", function(p) silent_wav(p, 300000000) end, false, tone, true },
    { "spoilt.wav", tone, true, noise, false },
  }
  local keepers = {}
  for _, c in ipairs(cases) do
    if c[2] then c[2](c[1]) end
    local from = log_size()
    keepers[c[1]] = kiv.sound()
    for i = 1, 5 do t.eq(keepers[c[1]]:load(c[1], ""), c[3], c[1] .. " as first made, load " .. i) end
    t.eq(lines_naming(log_since(from), c[1]), c[3] and 0 or 1, "lines naming " .. c[1])
    c[4](c[1])
    from = log_size()
    for i = 1, 5 do t.eq(kiv.sound():load(c[1], ""), c[5], c[1] .. " as made again, load " .. i) end
    t.eq(lines_naming(log_since(from), c[1]), c[5] and 0 or 1, "lines naming " .. c[1] .. " made again")
  end
  -- The sample of the file as it was stays while a sound holds it.
  t.ok(keepers["spoilt.wav"]:play(), "the spoilt file's first sample still plays")
  t.ok(keepers["spoilt.wav"].playing, "playing")
end)

-- Four files of 80 MB decoded (Allegro keeps 8-bit WAV as it is): three fit
-- the cache's 256 MiB, the fourth takes it past.
t.case("past its bound the cache lets go of the least recently used sample that nothing holds", function()
  release_all()
  for i = 1, 4 do silent_wav("big" .. i .. ".wav", 80000000) end
  local playing, held = kiv.sound(), kiv.sound()
  t.ok(playing:load("big1.wav", ""), "big1")
  playing.loops = true
  t.ok(playing:play(), "big1 plays")
  for _, name in ipairs({ "big2.wav", "big4.wav", "big2.wav" }) do
    t.ok(kiv.sound():load(name, ""), name)
    release_all() -- held by nothing now; big2 used last
  end
  t.ok(held:load("big3.wav", ""), "big3, past the bound")
  for i = 1, 4 do os.remove("big" .. i .. ".wav") end
  local cases = {
    -- name, still cached (it loads with its file gone)
    { "big1.wav", true }, -- plays
    { "big2.wav", true }, -- used more recently than big4
    { "big3.wav", true }, -- held
    { "big4.wav", false }, -- least recently used, held by nothing
  }
  for _, c in ipairs(cases) do t.eq(kiv.sound():load(c[1], ""), c[2], c[1] .. " still cached") end
  t.ok(playing.playing, "big1 plays on")
  playing, held = nil, nil
  release_all()
end)

-- kiv-run shows an author every failed load (the game only with --debug:
-- tests/process/test_debug_messages.py).
t.case("in kiv-run each failed load writes one line naming the file and why", function()
  release_all() -- with the last sound goes the memory of failed loads
  local f = io.open("errors.log", "rb")
  local before = f and f:read("*a") or ""
  if f then f:close() end
  local s = kiv.sound()
  s:load("missing.wav", "")
  s:load("corrupt.wav", "other")
  s:load("folder.wav", "")
  f = io.open("errors.log", "rb")
  local text = f and f:read("*a") or ""
  if f then f:close() end
  -- The log is a text file: on Windows its lines end in "\r\n".
  t.eq((text:sub(#before + 1):gsub("\r\n", "\n")), "Could not load sound file missing.wav: missing.\n"
    .. "Could not load sound file corrupt.wav: no decoder reads it.\n"
    .. "Could not load sound file folder.wav: not a regular file.\n", "log")
end)

t.done()
