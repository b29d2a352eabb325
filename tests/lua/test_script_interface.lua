-- The kiv namespace as scripts see it: conversions, errors, arg and keys.
local t = require("testlib")

t.case("kiv.arg: program first, copies on read, replaced on write", function()
  local a, b = kiv.arg, kiv.arg
  t.ok(a ~= b, "two reads give two tables")
  t.eq(#a, #b, "same length")
  t.ok(a[1]:match("kiv%-run$") ~= nil, "entry 1 is the program: " .. a[1])
  t.ok(a[2]:match("test_script_interface%.lua$") ~= nil, "entry 2 is the script")
  a[1] = "changed"
  t.ok(kiv.arg[1] ~= "changed", "changing a copy changes nothing")
  kiv.arg = {"a", 2}
  local c = kiv.arg
  t.eq(#c, 2, "two entries after assignment")
  t.eq(c[1], "a", "first")
  t.eq(c[2], "2", "a number arrives as its text")
  t.raises(function() kiv.arg = 5 end, "#1 argument must be a table")
  t.eq(#kiv.arg, 2, "a refused assignment changes nothing")
end)

t.case("conversions at the boundary", function()
  local kb = kiv.keyboard()
  for _, case in ipairs({ {true, true}, {"x", true}, {0, true}, {false, false} }) do
    kb.sticky = case[1]
    t.eq(kb.sticky, case[2], "bool from " .. tostring(case[1]))
  end
  kb.sticky = nil
  t.eq(kb.sticky, false, "bool from nil")

  local tm = kiv.timer(1000)
  for _, case in ipairs({ {500.9, 500}, {-3.7, -3}, {"42", 42}, {"7.5", 7} }) do
    tm.count = case[1]
    t.eq(tm.count, case[2], "int from " .. tostring(case[1]))
  end
  t.raises(function() tm.count = "many" end, "number expected, got string")
  t.raises(function() tm.count = {} end, "number expected, got table")
  t.raises(function() kb:key_pressed(nil) end, "number expected, got nil")
  t.eq(kb:key_pressed("1"), false, "a numeric string is a number")
  t.ok(kiv.timer("0.5") ~= nil, "double from a numeric string")
  t.raises(function() kiv.timer(true) end, "number expected, got boolean")

  local path = kiv.get_data_path(12, "app")
  t.ok(path:match("/12/app/$") ~= nil, "a number given for text arrives as its text: " .. path)
end)

t.case("text: a number arrives as its text, any other value is refused, nil only where it may be left out", function()
  local s, kb, m = kiv.sound(), kiv.keyboard(), kiv.dynamic_menu(1)
  local s3d = kiv.sound3d()
  local gone = kiv.sound()
  debug.getmetatable(gone).__gc(gone)
  local function help_after(v) m.help = v; return m.help end
  -- { what the script does, the error it raises } or { ..., false, what it returns }.
  local cases = {
    { "function, table", function() kiv.get_data_path({}, "app") end,
      "bad argument #1 to 'get_data_path' (string expected, got table)" },
    { "function, boolean", function() kiv.get_data_path("org", true) end,
      "bad argument #2 to 'get_data_path' (string expected, got boolean)" },
    { "function, function", function() kiv.copy_to_clipboard(print) end,
      "bad argument #1 to 'copy_to_clipboard' (string expected, got function)" },
    { "function, engine object", function() kiv.log(kb) end, "bad argument #1 to 'log' (string expected, got keyboard)" },
    { "function, destroyed object", function() kiv.log(gone) end,
      "bad argument #1 to 'log' (string expected, got destroyed sound)" },
    { "function, nil where required", function() kiv.log(nil) end, "bad argument #1 to 'log' (string expected, got nil)" },
    { "function, left out where required", function() kiv.log() end,
      "bad argument #1 to 'log' (string expected, got no value)" },
    { "function, a number", function() return kiv.get_data_path("org", 5):match("/org/5/$") ~= nil end, false, true },
    { "method, table", function() s:load({}) end, "bad argument #1 to 'load' (string expected, got table)" },
    { "method, nil where required", function() s:load(nil, "default") end,
      "bad argument #1 to 'load' (string expected, got nil)" },
    { "method, table where it may be left out", function() s:load("missing.wav", {}) end,
      "bad argument #2 to 'load' (string expected, got table)" },
    { "method, left out where it may be", function() return s:load("missing.wav") end, false, false },
    { "method, nil where it may be left out", function() return s:load("missing.wav", nil) end, false, false },
    { "method, later load left out", function() return s:load_later("missing.wav") end, false, false },
    { "method, 3D name left out", function() return type(s3d:set_hrtf(false)) end, false, "boolean" },
    { "method, 3D name a table", function() s3d:set_hrtf(true, {}) end,
      "bad argument #2 to 'set_hrtf' (string expected, got table)" },
    { "method, coroutine", function() m:add_item_text(coroutine.create(print), 1) end,
      "bad argument #1 to 'add_item_text' (string expected, got thread)" },
    { "property, table", function() m.help = {} end, "bad value for 'help' (string expected, got table)" },
    { "property, nil", function() m.help = nil end, "bad value for 'help' (string expected, got nil)" },
    { "property, a number", function() return help_after(5) end, false, "5" },
    { "list, table at its place", function() kiv.create_menu({ "a", "b", {} }, {}) end,
      "bad argument #1 to 'create_menu' (string expected in the list, got table at [3])" },
    { "list, second argument", function() kiv.create_menu({}, { "a", false }) end,
      "bad argument #2 to 'create_menu' (string expected in the list, got boolean at [2])" },
    { "list, named entry", function() s:preload({ x = kb }) end,
      "bad argument #1 to 'preload' (string expected in the list, got keyboard at [\"x\"])" },
    { "list, long name cut", function() s:preload({ [string.rep("k", 100)] = true }) end,
      "(string expected in the list, got boolean at [\"" .. string.rep("k", 60) .. "...\"])" },
    { "list variable", function() kiv.arg = { "a", {} } end,
      "bad value for 'arg' (string expected in the list, got table at [2])" },
    { "list, numbers", function() kiv.arg = { "a", 7 }; return kiv.arg[2] end, false, "7" },
  }
  for _, case in ipairs(cases) do
    if case[3] then
      t.raises(case[2], case[3], case[1])
    else
      local ok, got = pcall(case[2])
      t.ok(ok, case[1] .. " raises nothing: " .. tostring(got))
      t.eq(got, case[4], case[1])
    end
  end
  m.help = ""
end)

t.case("object arguments", function()
  local kb, tm = kiv.keyboard(), kiv.timer(1000)
  t.raises(function() kiv.fade(5) end, "sound expected, got number")
  t.raises(function() kiv.fade(kb) end, "sound expected, got keyboard")
  t.raises(function() kiv.fade(nil) end, "sound expected, got nil")
  t.raises(function() kiv.fade() end, "sound expected, got no value")
  local key_pressed = kb.key_pressed
  t.raises(function() key_pressed(tm, 1) end, "keyboard expected, got timer")
  t.raises(function() key_pressed(nil, 1) end, "keyboard expected, got nil")
  t.raises(function() key_pressed({}, 1) end, "keyboard expected, got table")
end)

t.case("members: unknown, read-only and writable", function()
  local kb, tm = kiv.keyboard(), kiv.timer(1000)
  t.eq(kb.no_such_member, nil, "reading an unknown name gives nil")
  t.raises(function() kb:no_such_member() end, "attempt to call method 'no_such_member'")
  t.raises(function() kb.no_such_member = 1 end, "No writable member 'no_such_member'")
  t.raises(function() kb.key_pressed = 1 end, "No writable member 'key_pressed'")
  local s = kiv.sound()
  t.raises(function() s.playing = true end, "No writable member 'playing'")
  t.raises(function() s.active = true end, "No writable member 'active'")
  t.raises(function() kiv.no_such_thing = 1 end, "No writable member 'no_such_thing'")
  t.raises(function() kiv[1] = 1 end, "No writable member '1'")
  tm.count = 9
  t.eq(tm.count, 9, "a read-write property")
  t.eq(type(getmetatable(kb)), "string", "the metatable is protected")
end)

t.case("boundary errors name what the script wrote and count as it counts", function()
  local s, kb, tm = kiv.sound(), kiv.keyboard(), kiv.timer(1000)
  local pool = kiv.sound_pool(1)
  local key_pressed = kb.key_pressed
  local cases = {
    { function() kiv.timer(true) end, "bad argument #1 to 'timer' (number expected, got boolean)" },
    { function() kiv.dynamic_menu({}) end, "bad argument #1 to 'dynamic_menu' (number expected, got table)" },
    { function() s.pan = "x" end, "bad value for 'pan' (number expected, got string)" },
    { function() kb.sticky = nil; tm.count = 2^40 end, "bad value for 'count' (number has no integer representation)" },
    { function() s:preload(5) end, "bad argument #1 to 'preload' (#1 argument must be a table)" },
    { function() s:load("a", "b", 3) ; kiv.create_menu({}, 7) end,
      "bad argument #2 to 'create_menu' (#2 argument must be a table)" },
    { function() kiv.fade(5) end, "bad argument #1 to 'fade' (sound expected, got number)" },
    { function() kiv.fade_extended(s, 0, "x", 1) end, "bad argument #3 to 'fade_extended' (number expected, got string)" },
    { function() key_pressed(tm, 1) end, "calling 'key_pressed' on bad self (keyboard expected, got timer)" },
    { function() kb:key_pressed(0 / 0) end, "bad argument #1 to 'key_pressed' (number has no integer representation)" },
    { function() pool:sound_is_active(2^31) end, "bad argument #1 to 'sound_is_active' (number has no integer representation)" },
    { function() pool:play_2d("f", 1, 2, 3, 4, 5, {}) end, "" }, -- a table for a boolean is true: no error
    { function() kiv[{}] = 1 end, "No writable member: members are named by strings, not by a table" },
    { function() kiv.arg = 5 end, "bad value for 'arg' (#1 argument must be a table)" },
  }
  for i, case in ipairs(cases) do
    if case[2] == "" then
      t.ok(pcall(case[1]), "case " .. i .. " raises nothing")
    else
      t.raises(case[1], case[2], "case " .. i)
    end
  end
  -- The position is the script's own line, as with the standard library's errors.
  local ok, err = pcall(function() kiv.timer(true) end)
  t.ok(not ok and err:match("^[^:]*test_script_interface%.lua:%d+: bad argument") ~= nil, "position: " .. tostring(err))
  local gone = kiv.sound()
  debug.getmetatable(gone).__gc(gone)
  t.raises(function() kiv.fade(gone) end, "bad argument #1 to 'fade' (sound expected, got destroyed sound)")
end)

t.case("errors raised inside the engine keep their text", function()
  t.raises(function() kiv.timer(0) end, "timer period must be at least 0.001 seconds")
  t.raises(function() kiv.timer(-1) end, "timer period must be at least 0.001 seconds")
end)

t.case("kiv.keys: every value is Allegro's and read-only", function()
  local header = assert(io.open("/usr/include/allegro5/keycodes.h")):read("*a")
  local allegro = {}
  for name, value in header:gmatch("ALLEGRO_(KEY_[%w_]+)%s*=%s*(%d+)") do
    allegro[name] = tonumber(value)
  end
  local names = { "KEY_A", "KEY_B", "KEY_C", "KEY_D", "KEY_E", "KEY_F", "KEY_G", "KEY_H", "KEY_I", "KEY_J",
    "KEY_K", "KEY_L", "KEY_M", "KEY_N", "KEY_O", "KEY_P", "KEY_Q", "KEY_R", "KEY_S", "KEY_T", "KEY_U", "KEY_V",
    "KEY_W", "KEY_X", "KEY_Y", "KEY_Z", "KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4", "KEY_5", "KEY_6", "KEY_7",
    "KEY_8", "KEY_9", "KEY_PAD_0", "KEY_PAD_1", "KEY_PAD_2", "KEY_PAD_3", "KEY_PAD_4", "KEY_PAD_5", "KEY_PAD_6",
    "KEY_PAD_7", "KEY_PAD_8", "KEY_PAD_9", "KEY_F1", "KEY_F2", "KEY_F3", "KEY_F4", "KEY_F5", "KEY_F6", "KEY_F7",
    "KEY_F8", "KEY_F9", "KEY_F10", "KEY_F11", "KEY_F12", "KEY_ESCAPE", "KEY_TILDE", "KEY_MINUS", "KEY_EQUALS",
    "KEY_BACKSPACE", "KEY_TAB", "KEY_OPENBRACE", "KEY_CLOSEBRACE", "KEY_ENTER", "KEY_SEMICOLON", "KEY_QUOTE",
    "KEY_BACKSLASH", "KEY_COMMA", "KEY_FULLSTOP", "KEY_SLASH", "KEY_SPACE", "KEY_INSERT", "KEY_DELETE", "KEY_HOME",
    "KEY_END", "KEY_PGUP", "KEY_PGDN", "KEY_LEFT", "KEY_RIGHT", "KEY_UP", "KEY_DOWN", "KEY_PAD_SLASH",
    "KEY_PAD_ASTERISK", "KEY_PAD_MINUS", "KEY_PAD_PLUS", "KEY_PAD_DELETE", "KEY_PAD_ENTER", "KEY_PRINTSCREEN",
    "KEY_PAUSE", "KEY_ABNT_C1", "KEY_YEN", "KEY_KANA", "KEY_CONVERT", "KEY_NOCONVERT", "KEY_AT", "KEY_CIRCUMFLEX",
    "KEY_COLON2", "KEY_KANJI", "KEY_VOLUME_UP", "KEY_VOLUME_DOWN", "KEY_SEARCH", "KEY_DPAD_CENTER", "KEY_BUTTON_X",
    "KEY_BUTTON_Y", "KEY_DPAD_UP", "KEY_DPAD_DOWN", "KEY_DPAD_LEFT", "KEY_DPAD_RIGHT", "KEY_SELECT", "KEY_START",
    "KEY_BUTTON_L1", "KEY_BUTTON_R1", "KEY_BUTTON_L2", "KEY_BUTTON_R2", "KEY_BUTTON_A", "KEY_BUTTON_B",
    "KEY_THUMBL", "KEY_THUMBR", "KEY_UNKNOWN", "KEY_MODIFIERS", "KEY_LSHIFT", "KEY_RSHIFT", "KEY_LCTRL",
    "KEY_RCTRL", "KEY_ALT", "KEY_ALTGR", "KEY_LWIN", "KEY_RWIN", "KEY_MENU", "KEY_SCROLLLOCK", "KEY_NUMLOCK",
    "KEY_CAPSLOCK", "KEY_MAX" }
  t.eq(#names, 136, "names listed")
  for _, name in ipairs(names) do
    -- KEY_MAX follows KEY_CAPSLOCK in the header's enum without a value of its own.
    local want = allegro[name] or (name == "KEY_MAX" and allegro.KEY_CAPSLOCK + 1)
    t.eq(kiv.keys[name], want, name)
    t.raises(function() kiv.keys[name] = 0 end, "'" .. name .. "' is read-only")
    t.eq(kiv.keys[name], want, name .. " unchanged")
  end
  t.eq(kiv.keys.KEY_ENTER, 67, "KEY_ENTER")
  t.eq(kiv.keys.KEY_ESCAPE, 59, "KEY_ESCAPE")
  t.eq(kiv.keys.KEY_MAX, 227, "KEY_MAX")
  t.eq(kiv.keys.KEY_BACKSLASH2, nil, "unnamed codes are not there")
  t.raises(function() kiv.keys.KEY_NEW = 1 end, "No writable member 'KEY_NEW'")
end)

t.case("objects belong to the collector", function()
  for _ = 1, 300 do
    local kb, tm = kiv.keyboard(), kiv.timer(0.5)
    kb.sticky = true
    tm:reset()
  end
  collectgarbage()
  collectgarbage()
  local kb = kiv.keyboard()
  t.eq(kb:key_pressed(1), false, "a new keyboard after many were collected")
end)

t.done()
