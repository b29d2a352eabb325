-- Keyboard state from real X key events.
local t = require("testlib")
local K = kiv.keys

t.ok(kiv.game_window("kiv keyboard test", true), "window opened")
t.window("kiv keyboard test")

t.case("a press and release in one drain: gone without sticky, kept with it", function()
  local kb = kiv.keyboard()
  t.keys("a")
  t.settle()
  t.eq(kb:key_pressed(K.KEY_A), false, "pressed without sticky")
  kb.sticky = true
  t.keys("b")
  t.settle()
  t.eq(kb:key_pressed(K.KEY_B), true, "pressed with sticky")
  t.eq(kb:key_pressed(K.KEY_B), false, "pressed reported once")
  t.eq(kb:key_down(K.KEY_B), true, "still down with sticky")
  kb:clear_key(K.KEY_B)
  t.eq(kb:key_down(K.KEY_B), false, "cleared")
end)

t.case("a held key is down and pressed once", function()
  local kb = kiv.keyboard()
  t.xdo("keydown c")
  t.settle()
  t.eq(kb:key_down(K.KEY_C), true, "down while held")
  t.eq(kb:key_pressed(K.KEY_C), true, "pressed")
  t.eq(kb:key_pressed(K.KEY_C), false, "pressed once")
  t.xdo("keyup c")
  t.settle()
  t.eq(kb:key_down(K.KEY_C), false, "up after release")
end)

t.case("two keyboards each see the same press", function()
  local one, two = kiv.keyboard(), kiv.keyboard()
  one.sticky, two.sticky = true, true
  t.keys("d")
  t.settle()
  t.eq(one:key_pressed(K.KEY_D), true, "first keyboard")
  t.eq(two:key_pressed(K.KEY_D), true, "second keyboard")
  t.eq(one:key_pressed(K.KEY_D), false, "first reports once")
end)

t.case("key codes out of range", function()
  local kb = kiv.keyboard()
  t.eq(kb:key_pressed(0), false, "0 is valid and not pressed")
  t.eq(kb:key_pressed(226), false, "226 is valid and not pressed")
  t.eq(kb:key_pressed(K.KEY_MAX), false, "KEY_MAX")
  t.eq(kb:key_pressed(-1), false, "-1")
  t.eq(kb:key_down(500), false, "500")
  kb:clear_key(-5)
  kb:clear()
end)

local function typed(keys)
  local kb = kiv.keyboard()
  t.keys_later(0.2, keys)
  return kb:get_chars()
end

t.case("get_chars", function()
  t.eq(typed("a b BackSpace c Return"), "ac", "a, b, Backspace, c, Enter")
  t.eq(typed("x y Escape"), "", "Escape")
  t.eq(typed("BackSpace BackSpace q KP_Enter"), "q", "Backspace on nothing, keypad Enter")
  t.eq(typed("eacute z Return"), "z", "a non-ASCII letter adds nothing")
end)

t.case("get_chars: a held letter adds once, held Backspace keeps deleting", function()
  local kb = kiv.keyboard()
  t.later(0.2, "xdotool keydown m; sleep 0.8; xdotool keyup m; xdotool key --delay 30 a b c d e f; " ..
    "xdotool keydown BackSpace; sleep 0.8; xdotool keyup BackSpace; xdotool key --delay 30 z Return")
  t.eq(kb:get_chars(), "z", "held Backspace deleted everything")
  t.later(0.2, "xdotool keydown m; sleep 0.8; xdotool keyup m; xdotool key Return")
  t.eq(kb:get_chars(), "m", "held letter once")
end)

t.done()
