-- Bad input a mini-game might hand the engine, one fault each, with the
-- smallest fixture that shows it. A crash here ends the run; a hang runs into
-- the test's time limit.
local t = require("testlib")
local audio = require("audiolib")

local title = "kiv bad input test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local dir = os.getenv("KIV_TEST_DIR")
local tone = audio.tone(dir .. "/tone.wav", { seconds = 0.2 })

local function loaded(file)
  local s = kiv.sound()
  t.ok(s:load(file, "default"), "loaded " .. file)
  return s
end

t.case("a menu's move and select sounds live as long as the menu points to them", function()
  local m = kiv.dynamic_menu(2)
  m:add_item_text("one", 1)
  m:add_item_text("two", 2)
  local gone = setmetatable({}, { __mode = "k" })
  local function give() -- the sounds' only references end with this call
    local mv, sel = loaded(tone), loaded(tone)
    m.move, m.select = mv, sel
    gone[mv] = true
  end
  give()
  collectgarbage()
  collectgarbage()
  t.ok(m.move ~= nil and m.move.active, "the move sound is still there")
  t.ok(next(gone) == m.move, "reading the field gives the script's own object back")
  t.keys_later(0.4, "Down Down Return")
  t.eq(m:run_extended("", "", 1, false), 1, "moved twice and chose")

  -- Engine-owned menus keep them the same way.
  local em = kiv.create_menu({ "a", "b" }, {})
  local function give_engine_menu() em.move = loaded(tone) end
  give_engine_menu()
  collectgarbage()
  t.keys_later(0.4, "Down Return")
  t.eq(em:run_extended("", "", 1, false), 2, "engine menu moved and chose")

  -- Reassigned, the menu lets the old sound go.
  m.move = nil
  collectgarbage()
  collectgarbage()
  t.eq(next(gone), nil, "the old move sound was collected")
  t.eq(m.move, nil, "no move sound")
end)

t.case("a huge pitch is bounded where the mixer survives", function()
  local s = loaded(tone)
  s.loops = true
  t.ok(s:play(), "playing")
  local top = 100 * 2^30 / 44100
  for _, p in ipairs({ 1e8, 2^31, math.huge, 1e300 }) do
    s.pitch = p
    kiv.rest(0.1) -- the mixer thread reads the sample at this speed meanwhile
    t.near(s.pitch, top, 1e-6, "pitch for " .. tostring(p))
  end
  s.pitch = 1000
  t.eq(s.pitch, 1000, "an ordinary pitch is kept")
  kiv.rest(0.1)
  s:stop()
end)

t.case("fades and bars at the ends of the int range", function()
  local s = loaded(tone)
  s:play()
  kiv.fade_extended(s, 2147483647, -50, 0.01)
  t.eq(s.playing, false, "the fade ended and stopped the sound")
  kiv.fade_extended(s, -2147483648, 2147483647, 0.01)
  local idle = kiv.sound()
  kiv.fade_extended(idle, 0, -50, 1e30) -- nothing loaded: nothing to wait for
  local loop = tone
  local top = 100 * 2^30 / 44100
  t.eq(kiv.power_bar(loop, 2147483647, 2147483647, 2147483647, 0), math.floor(top), "power bar at the int top")
  t.eq(kiv.power_bar(loop, 2147483647, 1, 10, 0), math.floor(top), "power bar to the int top")
  t.eq(kiv.power_bar(loop, 50, 50, 150, 1e30), 51, "a huge step wait is bounded")
  t.eq(kiv.direction_bar(loop, 0, -2147483648, 2147483647, 0), 0, "direction bar from the int bottom")
  t.eq(kiv.direction_bar(loop, 2147483647, 2147483647, 2147483647, 0), 100, "direction bar at the int top")
end)

t.case("sizes and periods a script cannot mean", function()
  t.raises(function() kiv.sound_pool(2147483647) end, "sound_pool: a sound pool holds at most 100000 sounds")
  t.raises(function() kiv.sound_pool(-2147483649) end, "number has no integer representation")
  t.ok(kiv.sound_pool(100000) ~= nil, "the largest pool")
  t.raises(function() kiv.rest(math.huge) end, "rest: seconds must be a number of at most 3600")
  t.raises(function() kiv.rest(0 / 0) end, "rest: seconds must be a number of at most 3600")
  kiv.rest(-1)
end)

t.case("a finalizer called on the wrong object does nothing", function()
  local kb, s = kiv.keyboard(), kiv.sound()
  local gc = debug.getmetatable(s).__gc
  gc(kb)
  gc(newproxy(true))
  gc("text")
  t.eq(kb:key_pressed(kiv.keys.KEY_A), false, "the keyboard still works")
  gc(s)
  t.raises(function() s:play() end, "calling 'play' on bad self (sound expected, got destroyed sound)")
  gc(s) -- a second time is harmless
end)

t.case("loaders open regular files only", function()
  t.sh(string.format("cd %q && ln -sf /dev/zero zero.flac && ln -sf /dev/urandom urandom.wav && mkfifo fifo.wav"
    .. " && ln -sf /dev/zero zero.ttf && mkdir -p folder.ogg", dir))
  local m = kiv.dynamic_menu(1)
  for _, name in ipairs({ "zero.flac", "urandom.wav", "fifo.wav", "folder.ogg", "missing.wav" }) do
    local path = dir .. "/" .. name
    t.eq(kiv.sound():load(path, "default"), false, "load " .. name)
    t.eq(kiv.play_sound(path), false, "play_sound " .. name)
    kiv.play_sound_wait(path)
  end
  t.eq(m:set_font(dir .. "/zero.ttf", 20), false, "set_font on a device")
end)

t.case("a WAV claiming more data than it holds plays what it holds", function()
  -- 2 GB claimed, 100 bytes held: 50 frames of 16-bit mono.
  local frames = {}
  for i = 1, 50 do frames[i] = string.char(0, (i % 2 == 0) and 0x40 or 0xc0) end
  local function u32(n)
    return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256)
  end
  local fmt = "fmt " .. u32(16) .. "\1\0\1\0" .. u32(44100) .. u32(88200) .. "\2\0\16\0"
  local path = dir .. "/long_header.wav"
  t.write_file(path, "RIFF" .. u32(0x7ffffff0) .. "WAVE" .. fmt .. "data" .. u32(0x7fffff00) .. table.concat(frames))
  local s = loaded(path)
  t.ok(s:play(), "plays")
  t.ok(t.wait_until(function() return not s.playing end, 10), "ends after its 50 frames")
  kiv.play_sound_wait(path) -- returns, instead of waiting for hours
end)

-- ---- sounds too long to hold --------------------------------------------

local function le(n, bytes)
  local out = {}
  for i = 1, bytes do
    out[i] = string.char(n % 256)
    n = math.floor(n / 256)
  end
  return table.concat(out)
end

-- Most significant bit first, starting from 0: FLAC's CRC-8 and CRC-16, Ogg's CRC-32.
local function crc(data, width, poly)
  local top, c = bit.lshift(1, width - 1), 0
  for i = 1, #data do
    c = bit.bxor(c, bit.lshift(data:byte(i), width - 8))
    for _ = 1, 8 do
      c = bit.band(c, top) ~= 0 and bit.bxor(bit.lshift(c, 1), poly) or bit.lshift(c, 1)
    end
    if width < 32 then c = bit.band(c, bit.lshift(1, width) - 1) end
  end
  return c % 2^32
end

local function be(n, bytes) return le(n, bytes):reverse() end

-- FLAC's coded frame number.
local function coded(n)
  if n < 0x80 then return string.char(n) end
  if n < 0x800 then return string.char(0xC0 + math.floor(n / 64), 0x80 + n % 64) end
  return string.char(0xE0 + math.floor(n / 4096), 0x80 + math.floor(n / 64) % 64, 0x80 + n % 64)
end

-- Digital silence, 8000 Hz mono 16-bit: STREAMINFO declaring `total` samples,
-- then `frames` frames of 65535 samples, frame i numbered number(i).
local function silent_flac(path, total, frames, number)
  local info = "\255\255\255\255" .. string.rep("\0", 6) .. "\1\244\0" -- blocks, frame sizes, 8000 Hz
    .. string.char(0xF0 + math.floor(total / 2^32)) .. be(total % 2^32, 4) .. string.rep("\0", 16)
  local out = { "fLaC\128\0\0\34", info }
  for i = 1, frames do
    local header = "\255\248\112\8" .. coded(number(i)) .. "\255\254"
    local frame = header .. string.char(crc(header, 8, 0x07)) .. "\0\0\0" -- one constant subframe of 0
    out[#out + 1] = frame .. be(crc(frame, 16, 0x8005), 2)
  end
  t.write_file(path, table.concat(out))
end

-- The file with its last Ogg page's granule position set, checksum and all.
local function with_last_granule(data, granule)
  local at, last = 1, 1
  while at <= #data do
    local segments, body = data:byte(at + 26), 0
    for k = 1, segments do body = body + data:byte(at + 26 + k) end
    last, at = at, at + 27 + segments + body
  end
  local page = data:sub(last, last + 5) .. le(granule, 8) .. data:sub(last + 14, last + 21) .. "\0\0\0\0"
    .. data:sub(last + 26, at - 1)
  return data:sub(1, last - 1) .. page:sub(1, 22) .. le(crc(page, 32, 0x04C11DB7), 4) .. page:sub(27)
end

t.case("a sound longer than the 3D decoder holds is refused from its headers", function()
  local folder = dir .. "/long_sounds"
  local function at(name) return folder .. "/" .. name end
  local function ffmpeg(args, name) t.sh(string.format("ffmpeg -v error -y %s %q", args, at(name))) end
  t.sh(string.format("mkdir -p %q", folder))
  ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a flac", "short.flac")
  ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 -c:a libvorbis", "short.ogg")
  ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a libopus", "short.opus")
  t.sh(string.format("sox -n -r 8000 -b 8 -c 1 -e unsigned %q synth 0.5 sine 440", at("mono.voc")))
  t.sh(string.format("sox -n -r 8000 -b 8 -c 2 -e unsigned %q synth 0.5 sine 440", at("stereo.voc")))
  -- 10 hours at 8000 Hz: 288 million frames, over the 268 million of mono.
  ffmpeg("-f lavfi -i anullsrc=r=8000:cl=mono:n=65535 -t 36000 -c:a flac -frame_size 65535", "ten_hours.flac")
  local flac = t.read_file(at("short.flac"))
  local function with_total(total) -- STREAMINFO's 36-bit total at bytes 22..26
    return flac:sub(1, 21) .. string.char(bit.bor(bit.band(flac:byte(22), 0xF0), math.floor(total / 2^32)))
      .. be(total % 2^32, 4) .. flac:sub(27)
  end
  t.write_file(at("declares_100_hours.flac"), with_total(100 * 3600 * 44100))
  t.write_file(at("unknown_length.flac"), with_total(0))
  -- libFLAC stops at the declared total by the frames' own numbers: kept at
  -- 0, 5000 frames (11 hours) decode where two are declared.
  silent_flac(at("numbered_as_one.flac"), 2 * 65535, 5000, function() return 0 end)
  -- The granule positions give the length; 2^29 frames is a gigabyte of 16-bit mono.
  local ogg = t.read_file(at("short.ogg"))
  t.write_file(at("long_granule.ogg"), with_last_granule(ogg, 2^29))
  t.write_file(at("long_granule.opus"), with_last_granule(t.read_file(at("short.opus")), 2^29))
  t.sh(string.format("ffmpeg -v error -y -f lavfi -i sine=frequency=660:sample_rate=44100:duration=1 -c:a libvorbis %q"
    .. " && cat %q %q > %q", at("tail.ogg"), at("long_granule.ogg"), at("tail.ogg"), at("chained.ogg")))
  -- 300 MB of 8-bit mono held (sparse: no disk taken).
  local data = 300 * 1000 * 1000
  t.write_file(at("long.wav"), "RIFF" .. le(data + 36, 4) .. "WAVEfmt " .. le(16, 4) .. "\1\0\1\0" .. le(44100, 4)
    .. le(44100, 4) .. "\1\0\8\0data" .. le(data, 4))
  t.sh(string.format("truncate -s %d %q", 44 + data, at("long.wav")))

  local cases = {
    -- name, loads, why it is refused
    { "ten_hours.flac", false, "is longer than 559 minutes" },
    { "declares_100_hours.flac", false, "is longer than 101 minutes" },
    { "numbered_as_one.flac", false, "is longer than 559 minutes" },
    { "unknown_length.flac", false, "does not tell how long it is" },
    { "long_granule.ogg", false, "is longer than 101 minutes" },
    { "chained.ogg", false, "is longer than 101 minutes" },
    { "long_granule.opus", false, "is longer than 93 minutes" },
    { "long.wav", false, "is longer than 101 minutes" },
    { "stereo.voc", false, "is a VOC file of a kind Allegro reads wrongly" },
    { "short.flac", true }, { "short.ogg", true }, { "tail.ogg", true }, { "short.opus", true },
    { "mono.voc", true }, { tone, true },
  }
  -- The loads, then the lines they logged: the log is written line by line.
  local paths = {}
  for i, c in ipairs(cases) do paths[i] = c[1]:sub(1, 1) == "/" and c[1] or at(c[1]) end
  local before = #(t.read_file("errors.log") or "")
  local loaded = {}
  for i = 1, #cases do loaded[paths[i]] = tostring(kiv.sound():load(paths[i], "default")) end
  -- A text file: on Windows its lines end in "\r\n".
  local log = (t.read_file("errors.log") or ""):sub(before + 1):gsub("\r\n", "\n")
  local got, wanted = {}, {}
  for i, c in ipairs(cases) do
    local row = { c[1], loaded[paths[i]] }
    for line in log:gmatch("[^\n]+") do
      local from, to = line:find(paths[i], 1, true)
      if from then row[#row + 1] = line:sub(1, from - 1) .. c[1] .. line:sub(to + 1) end
    end
    got[i] = table.concat(row, " | ")
    wanted[i] = c[1] .. " | " .. tostring(c[2]) .. (c[3] and " | Sound file " .. c[1] .. " " .. c[3] .. "." or "")
  end
  t.eq(table.concat(got, "\n"), table.concat(wanted, "\n"), "loads and log lines")
end)

t.case("a NUL byte is refused, never cut short", function()
  t.eq(kiv.open_url("\0"), false, "open_url of a NUL")
  t.eq(kiv.open_url("https://example.com/\0--help"), false, "open_url with text after a NUL")
  t.eq(kiv.copy_to_clipboard("cut\0short"), false, "clipboard")
  t.eq(kiv.sound():load(tone .. "\0.ogg", "default"), false, "a sound name")
  t.eq(#kiv.get_dir_children(dir .. "\0/elsewhere", 1), 0, "a folder name")
  t.eq(kiv.get_data_path("org\0x", "app"), "", "a data path")
  t.eq(kiv.game_window("title\0", true), false, "a window title")
end)

t.done()
