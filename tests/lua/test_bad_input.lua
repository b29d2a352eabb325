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
