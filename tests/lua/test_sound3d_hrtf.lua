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
-- A folder that OpenAL Soft's settings name, searched first ("," keeps the
-- others); empty until the last case. OpenAL reads its settings once, with
-- the first device.
local named_sets = os.getenv("HOME") .. "/more-sets"
t.sh("mkdir -p '" .. named_sets .. "' '" .. os.getenv("XDG_CONFIG_HOME") .. "'")
t.write_file(os.getenv("XDG_CONFIG_HOME") .. "/alsoft.conf", "[general]\nhrtf-paths = $HOME/more-sets,\n")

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

-- OpenAL Soft reads a pipe named like a set as if it were one and waits on it
-- for good: when it is chosen, and when the chosen set (or the default) does
-- not load, for then it tries every set from the first on. w.mhr and 0.mhr are
-- listed before every set that loads.
t.case("data sets that are not regular files are refused; the others still work", function()
  t.sh("mkfifo x.mhr 0.mhr '" .. home_sets .. "/y.mhr' '" .. named_sets .. "/w.mhr'")
  audio.hrtf_sets(named_sets, {{"IRC_1006", 0.25, 1}})
  local cases = {
    {"x", false, nil, "a pipe in the current folder"},
    {"y", false, nil, "a pipe in the data folder"},
    {"w", false, nil, "a pipe in a folder the settings name"},
    {"IRC_1003", true, LEFT_LOUDER, "a set beside them"},
    {"", true, RIGHT_LOUDER, "the default: the first set that loads, IRC_1006 in the settings' folder"},
    {"IRC_1003", true, LEFT_LOUDER, "IRC_1003 again"},
    {"IRC_1006", true, RIGHT_LOUDER, "IRC_1006 by name"},
    {"IRC_1004", false, RIGHT_LOUDER, "a set that does not load, with a pipe listed first"},
  }
  for _, c in ipairs(cases) do
    t.eq(s:set_hrtf(true, c[1]), c[2], "set_hrtf " .. c[1] .. ": " .. c[4])
    if c[3] then t.near(balance(), c[3], 1, c[4]) end
  end
  t.eq(kiv.sound_pool3d(1):set_hrtf(true, "x"), false, "the pool refuses the pipe too")
  t.ok(s:set_hrtf(false, ""), "off")
  t.near(balance(), 0, 0.5, "off: ahead is even")
  t.sh("rm -f x.mhr 0.mhr '" .. home_sets .. "/y.mhr' '" .. named_sets .. "/w.mhr' '" .. named_sets ..
    "/IRC_1006.mhr'")
end)

s:stop()
t.done()
