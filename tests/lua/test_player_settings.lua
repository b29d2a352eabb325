-- The player's settings: names, values and their limits, the settings file
-- (kept across processes, broken files, failed writes), the volumes as
-- recorded at the sink, and kiv.change_volume.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local dir = os.getenv("KIV_TEST_DIR")
local kiv_run = kiv.arg[1]

local NAMES = { "music_volume", "effects_volume", "voice_rate", "say_positions", "braille" }
local DEFAULTS = { music_volume = 100, effects_volume = 100, voice_rate = 175, say_positions = 0, braille = 1 }
local DEFAULT_FILE = "music_volume=100\neffects_volume=100\nvoice_rate=175\nsay_positions=0\nbraille=1\n"

local function current()
  local parts = {}
  for _, name in ipairs(NAMES) do parts[#parts + 1] = name .. "=" .. kiv.get_setting(name) end
  return table.concat(parts, " ")
end

local function described(values)
  local parts = {}
  for _, name in ipairs(NAMES) do parts[#parts + 1] = name .. "=" .. values[name] end
  return table.concat(parts, " ")
end

local function with(changes)
  local values = {}
  for k, v in pairs(DEFAULTS) do values[k] = v end
  for k, v in pairs(changes) do values[k] = v end
  return described(values)
end

local function leftovers(folder)
  return (t.sh("ls -a '" .. folder .. "' | grep -c '\\.tmp$'"):gsub("%s", ""))
end

local processes = 0

-- Runs `code` in a new kiv-run, in a folder of its own; returns what it
-- printed and its errors.log.
local function in_new_process(code)
  processes = processes + 1
  local folder = dir .. "/process" .. processes
  t.sh("mkdir -p '" .. folder .. "'")
  t.write_file(folder .. "/child.lua", code)
  local out = t.sh(string.format("cd '%s' && '%s' child.lua 2>child.err", folder, kiv_run))
  local err = t.read_file(folder .. "/child.err") or ""
  if err ~= "" then print("  (the new process said on stderr: " .. err:gsub("\n+$", "") .. ")") end
  return out, t.read_file(folder .. "/errors.log") or ""
end

-- A new process's load_settings(path) and the settings it then holds.
local function loaded_elsewhere(path, after)
  return in_new_process(string.format([[
local read = kiv.load_settings(%q)
local parts = {}
for _, name in ipairs({ "music_volume", "effects_volume", "voice_rate", "say_positions", "braille" }) do
  parts[#parts + 1] = name .. "=" .. kiv.get_setting(name)
end
print(tostring(read) .. " " .. table.concat(parts, " "))
%s
]], path, after or ""))
end

local function lines_with(text, what)
  local n = 0
  for line in text:gmatch("[^\n]+") do
    if line:find(what, 1, true) then n = n + 1 end
  end
  return n
end

t.case("the defaults, before any settings file", function()
  t.eq(current(), described(DEFAULTS), "defaults")
  t.eq(kiv.get_setting("loudness"), 0, "an unknown name")
end)

t.case("set_setting: limits and steps; nothing is saved before a file is named", function()
  local cases = {
    { "music_volume", 74, true, 70 }, { "music_volume", 75, true, 80 }, { "music_volume", 100.4, false, 80 },
    { "music_volume", -1, false, 80 }, { "music_volume", 0 / 0, false, 80 }, { "music_volume", 0, true, 0 },
    { "effects_volume", 100, true, 100 }, { "effects_volume", 5, true, 10 }, { "effects_volume", 1e300, false, 10 },
    { "voice_rate", 79, false, 175 }, { "voice_rate", 451, false, 175 }, { "voice_rate", 300.4, true, 300 },
    { "voice_rate", 80, true, 80 }, { "voice_rate", 450, true, 450 },
    { "say_positions", 1, true, 1 }, { "say_positions", 2, false, 1 }, { "say_positions", 0, true, 0 },
    { "braille", 0, true, 0 }, { "braille", 2, false, 0 }, { "braille", 1, true, 1 },
    { "loudness", 5, false, 0 },
  }
  for _, c in ipairs(cases) do
    local what = c[1] .. " = " .. tostring(c[2])
    t.eq(kiv.set_setting(c[1], c[2]), c[3], what)
    t.eq(kiv.get_setting(c[1]), c[4], what .. ": then")
  end
  for name, value in pairs(DEFAULTS) do t.ok(kiv.set_setting(name, value), "back to the default " .. name) end
  t.eq(t.sh("ls '" .. dir .. "' | grep -c settings"):gsub("%s", ""), "0", "no file written")
end)

local folder = dir .. "/data"
local path = folder .. "/settings.txt"
t.sh("mkdir -p '" .. folder .. "'")

t.case("a missing file: the defaults, and every change saved; a new process reads it", function()
  t.ok(kiv.set_setting("music_volume", 40), "a value before the load")
  t.eq(kiv.load_settings(path), false, "missing")
  t.eq(current(), described(DEFAULTS), "the defaults replace what was set")
  t.eq(t.read_file(path), nil, "nothing written for a missing file")
  t.ok(kiv.set_setting("music_volume", 60), "music 60")
  t.ok(kiv.set_setting("say_positions", 1), "places on")
  t.eq(t.read_file(path), "music_volume=60\neffects_volume=100\nvoice_rate=175\nsay_positions=1\nbraille=1\n",
    "saved at once")
  t.eq(leftovers(folder), "0", "no copy left beside it")
  local out, log = loaded_elsewhere(path, 'kiv.set_setting("voice_rate", 250)')
  t.eq(out, "true " .. with({ music_volume = 60, say_positions = 1 }) .. "\n", "read in a new process")
  t.eq(log, "", "nothing logged")
  t.eq(t.read_file(path), "music_volume=60\neffects_volume=100\nvoice_rate=250\nsay_positions=1\nbraille=1\n",
    "the new process's change saved")
  t.eq(kiv.load_settings(path), true, "read here again")
  t.eq(current(), with({ music_volume = 60, voice_rate = 250, say_positions = 1 }), "as saved")
end)

t.case("lines the settings do not know are passed over", function()
  local text = "# my settings\r\ncolour=blue\r\n music_volume = 30 \r\nno equals sign\r\n\r\nvoice_rate=200"
  t.write_file(path, text)
  t.eq(kiv.load_settings(path), true, "read")
  t.eq(current(), with({ music_volume = 30, voice_rate = 200 }), "the two known lines")
  t.eq(t.read_file(path), text, "the file is left as it is")
end)

t.case("a broken file: the defaults, and the defaults replace it", function()
  local cases = {
    { "music_volume=abc\n", "not a number" }, { "music_volume=150\n", "out of range" },
    { "voice_rate=200.5\n", "not a whole number" }, { "say_positions=\n", "empty" },
    { "music_volume=1e2\n", "not a whole number" }, { "effects_volume=-10\n", "below the range" },
    { "music_volume=50\n" .. string.rep("#", 5000) .. "\n", "over 4 KiB" },
  }
  for _, c in ipairs(cases) do
    t.write_file(path, c[1])
    local out, log = loaded_elsewhere(path)
    t.eq(out, "false " .. described(DEFAULTS) .. "\n", c[2] .. ": the defaults")
    t.eq(t.read_file(path), DEFAULT_FILE, c[2] .. ": replaced by the defaults")
    t.eq(lines_with(log, "could not be read"), 1, c[2] .. ": one line logged: " .. log)
    t.eq(leftovers(folder), "0", c[2] .. ": no copy left beside it")
  end
  t.ok(kiv.set_setting("music_volume", 20), "music 20 here")
  t.write_file(path, "effects_volume=abc\n")
  t.eq(kiv.load_settings(path), false, "broken, here")
  t.eq(current(), described(DEFAULTS), "the defaults here too")
end)

t.case("a failed write leaves the old copy and logs one line", function()
  -- A folder in the settings file's place: not a file, and nothing renames over it.
  local blocked = folder .. "/blocked"
  t.sh("mkdir -p '" .. blocked .. "' && echo kept > '" .. blocked .. "/inside'")
  local out, log = loaded_elsewhere(blocked, 'print(kiv.set_setting("music_volume", 50), kiv.get_setting("music_volume"))')
  t.eq(out, "false " .. described(DEFAULTS) .. "\ntrue\t50\n", "defaults, then the change holds for the run")
  t.eq(lines_with(log, "Could not save the settings to " .. blocked), 2, "one line per failed write: " .. log)
  t.eq(t.read_file(blocked .. "/inside"), "kept\n", "the old copy is untouched")
  t.eq(leftovers(folder), "0", "no copy left beside it")
  -- A missing folder is made; a file where the folder should be is not replaced.
  out, log = loaded_elsewhere(folder .. "/new folder/settings.txt", 'print(kiv.set_setting("effects_volume", 10))')
  t.eq(out, "false " .. described(DEFAULTS) .. "\ntrue\n", "a missing folder")
  t.eq(t.read_file(folder .. "/new folder/settings.txt"),
    "music_volume=100\neffects_volume=10\nvoice_rate=175\nsay_positions=0\nbraille=1\n", "saved in the folder made for it")
  t.eq(log, "", "nothing logged")
  t.write_file(folder .. "/a file", "mine\n")
  out, log = loaded_elsewhere(folder .. "/a file/settings.txt", 'print(kiv.set_setting("effects_volume", 10))')
  t.eq(out, "false " .. described(DEFAULTS) .. "\ntrue\n", "a file for a folder")
  t.eq(lines_with(log, "Could not save the settings to"), 1, "one line: " .. log)
  t.eq(t.read_file(folder .. "/a file"), "mine\n", "the file is untouched")
end)

-- ---- what the settings act on --------------------------------------------------

local AMP = 0.5
local tone = audio.tone(dir .. "/tone.wav", { seconds = 2, freq = 440, amplitude = AMP })

-- The louder channel's level of a sound looping on `mixer`, once the server
-- plays what the engine mixes now.
local function level_on(mixer)
  local s = kiv.sound()
  t.ok(s:load(tone, mixer), "load on " .. mixer)
  s.loops = true
  t.ok(s:play(), "play")
  kiv.rest(0.8)
  local m = audio.listen(0.5)
  s:stop()
  return math.max(m.left.rms, m.right.rms), s
end

t.case("the volumes as heard: 3 dB a step, 0 silence, kept while the mixers are made anew", function()
  t.ok(kiv.set_setting("music_volume", 100) and kiv.set_setting("effects_volume", 100), "both at 100")
  local full = { music = level_on("music"), default = level_on("default"), other = level_on("other") }
  collectgarbage()
  collectgarbage()
  local cases = {
    { "music_volume", 50, { music = -15, default = 0, other = 0 } },
    { "effects_volume", 90, { music = 0, default = -3, other = -3 } },
    { "effects_volume", 10, { music = 0, default = -27, other = -27 } },
  }
  for _, c in ipairs(cases) do
    t.ok(kiv.set_setting("music_volume", 100) and kiv.set_setting("effects_volume", 100), "both at 100")
    t.ok(kiv.set_setting(c[1], c[2]), c[1] .. " " .. c[2])
    -- Every sound gone: the mixers are released, and the next sound makes them again.
    for _, mixer in ipairs({ "music", "default", "other" }) do
      local heard = level_on(mixer)
      collectgarbage()
      collectgarbage()
      local change = audio.db(heard / full[mixer])
      t.near(change, c[3][mixer], 1, string.format("%s %d: %s changed by %.2f dB", c[1], c[2], mixer, change))
    end
  end
  for _, setting in ipairs({ "music_volume", "effects_volume" }) do
    t.ok(kiv.set_setting(setting, 100), "back to 100")
    t.ok(kiv.set_setting(setting, 0), setting .. " 0")
    local heard = level_on(setting == "music_volume" and "music" or "default")
    t.ok(heard < 0.0005, setting .. " 0 is silence: " .. heard)
    t.ok(kiv.set_setting(setting, 100), "back to 100")
  end
end)

t.case("change_volume: a step at a time, said at the ends too, and not what F2 repeats", function()
  local sr = kiv.screen_reader()
  t.ok(kiv.set_setting("music_volume", 100) and kiv.set_setting("effects_volume", 10), "music 100, effects 10")
  local cases = {
    { "music", -1, true, "Music 90 percent", "music_volume", 90 },
    { "music", 1, true, "Music 100 percent", "music_volume", 100 },
    { "music", 1, false, "Music 100 percent", "music_volume", 100 },
    { "effects", -1, true, "Effects 0 percent", "effects_volume", 0 },
    { "effects", -1, false, "Effects 0 percent", "effects_volume", 0 },
    { "effects", 25, true, "Effects 100 percent", "effects_volume", 100 },
    { "music", -3, true, "Music 70 percent", "music_volume", 70 },
    { "bass", 1, false, nil, "music_volume", 70 },
  }
  for _, c in ipairs(cases) do
    local what = c[1] .. " " .. c[2]
    speech.reset()
    t.ok(sr:speak_any("Before the change."), "a line first")
    t.eq(kiv.change_volume(c[1], c[2]), c[3], what)
    t.eq(kiv.get_setting(c[5]), c[6], what .. ": the level")
    t.ok(sr:repeat_last(), "repeat")
    local ev = speech.settled()
    local expected = c[4] and { "speak Before the change.", "cancel", "speak " .. c[4] } or { "speak Before the change." }
    expected[#expected + 1] = "cancel"
    expected[#expected + 1] = "speak Before the change."
    local got = {}
    for _, e in ipairs(ev) do got[#got + 1] = e.kind == "speak" and "speak " .. e.text or e.kind end
    t.eq(table.concat(got, "|"), table.concat(expected, "|"), what .. ": said")
  end
  t.eq(t.read_file(path):match("music_volume=(%d+)"), "70", "saved")
end)

t.done()
