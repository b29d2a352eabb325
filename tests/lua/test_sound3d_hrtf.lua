-- test_sound3d_hrtf.lua: HRTF data sets chosen by name, told apart by ear.
-- The sets are built here: each gives every direction one level difference
-- between the ears, so a recording shows which set renders.
local t = require("testlib")
local audio = require("audiolib")

audio.tone("tone.wav", {freq = 1000, seconds = 5})

-- OpenAL Soft looks in the current folder, then in $XDG_DATA_HOME/openal/hrtf;
-- a name found again later is listed with " #2".
local home_sets = os.getenv("XDG_DATA_HOME") .. "/openal/hrtf"
audio.hrtf_sets(".", {{"IRC_1002", 1, 0.25}, {"IRC_1003", 1, 0.25}, {"IRC_1005", 0.25, 1}})
audio.hrtf_sets(home_sets, {{"IRC_1002", 0.25, 1}})
t.write_file("IRC_1004.mhr", "") -- listed, but no data set

local LEFT_LOUDER, RIGHT_LOUDER = -12, 12 -- dB, right over left

local s = kiv.sound3d()
t.ok(s:load("tone.wav"), "load")
s:set_listener_ori(0, 1, 0, 0, 0, 1)
s.loops = true
t.ok(s:set_coords(0, 1, 0) and s:play(), "playing ahead")

-- Right over left in dB, once the reset's output has reached the sink.
local function balance()
  kiv.rest(0.3)
  local m = audio.listen(0.4)
  return audio.db(m.right.rms / m.left.rms)
end

t.case("a name selects the last data set that contains it", function()
  local cases = {
    {"IRC_1003", LEFT_LOUDER, "a name found once"},
    {"IRC_1005", RIGHT_LOUDER, "another"},
    {"IRC_1002", RIGHT_LOUDER, "found twice: the later, IRC_1002 #2"},
    {"1003", LEFT_LOUDER, "part of a name"},
    {"IRC_100", RIGHT_LOUDER, "part of five names: the last, IRC_1002 #2"},
  }
  for _, c in ipairs(cases) do
    t.ok(s:set_hrtf(true, c[1]), "set_hrtf " .. c[1])
    t.near(balance(), c[2], 1, c[3])
  end
end)

t.case("HRTF off, and names that select nothing", function()
  t.ok(s:set_hrtf(true, "IRC_1003"), "a set")
  t.ok(s:set_hrtf(false, ""), "off")
  t.near(balance(), 0, 0.5, "off: ahead is even")
  t.eq(s:set_hrtf(true, "IRC_1004"), false, "a listed file that holds no data set")
  t.eq(s:set_hrtf(true, "IRC_9999"), false, "no such name")
  t.eq(s:set_hrtf(true, "irc_1003"), false, "names are matched case by case")
  t.near(balance(), 0, 0.5, "still off")
end)

t.case("the pool chooses by name too", function()
  local pool = kiv.sound_pool3d(1)
  t.ok(pool:set_hrtf(true, "IRC_1005"), "pool set_hrtf")
  t.near(balance(), RIGHT_LOUDER, 1, "IRC_1005")
  t.ok(pool:set_hrtf(true, "IRC_1003"), "pool set_hrtf again")
  t.near(balance(), LEFT_LOUDER, 1, "IRC_1003")
end)

s:stop()
t.done()
