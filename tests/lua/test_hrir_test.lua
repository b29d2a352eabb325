-- test_hrir_test.lua: the HRTF chooser by real keys. The 51 data sets are
-- built here; the first (IRC_1002) is louder on the left, the last
-- (IRC_1059) on the right, so a recording of a demo shows the set it used.
local t = require("testlib")
local audio = require("audiolib")
local speech = require("speechlib")

local title = "kiv hrir test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)

local IDS = {"IRC_1002", "IRC_1003", "IRC_1004", "IRC_1005", "IRC_1006", "IRC_1007", "IRC_1008", "IRC_1009",
  "IRC_1012", "IRC_1013", "IRC_1014", "IRC_1015", "IRC_1016", "IRC_1017", "IRC_1018", "IRC_1020", "IRC_1021",
  "IRC_1022", "IRC_1023", "IRC_1025", "IRC_1026", "IRC_1028", "IRC_1029", "IRC_1030", "IRC_1031", "IRC_1032",
  "IRC_1033", "IRC_1034", "IRC_1037", "IRC_1038", "IRC_1039", "IRC_1040", "IRC_1041", "IRC_1042", "IRC_1043",
  "IRC_1044", "IRC_1045", "IRC_1046", "IRC_1047", "IRC_1048", "IRC_1049", "IRC_1050", "IRC_1051", "IRC_1052",
  "IRC_1053", "IRC_1054", "IRC_1055", "IRC_1056", "IRC_1057", "IRC_1058", "IRC_1059"}
local sets = {}
for i, id in ipairs(IDS) do
  local left, right = 1, 1
  if i == 1 then right = 0.25 elseif i == #IDS then left = 0.25 end
  sets[i] = {id, left, right}
end
audio.hrtf_sets(".", sets)
local demo = audio.tone("demo.wav", {freq = 1000, seconds = 1})

-- A key held long enough for the demo, which looks at the keys between rests.
local function hold(key)
  return string.format("xdotool keydown %s; sleep 0.15; xdotool keyup %s", key, key)
end

-- Runs the chooser with `keys` (a shell sequence) sent from 0.8 s on.
local function choose(keys)
  t.later(0.8, keys)
  return kiv.hrir_test(demo)
end

local INTRO = "Use your arrow keys to navigate the menu, and enter to play a demo of the hrtf sample. Pressing " ..
  "space while the sample is playing will stop it. Press enter at any time while the sample is playing to choose " ..
  "this sample as preferred."

t.case("item 1, Enter during its demo: IRC_1002, heard through that set", function()
  speech.reset()
  local m, id = audio.capture(function() return choose("xdotool key Return; sleep 1.5; " .. hold("Return")) end)
  t.eq(id, "IRC_1002", "result")
  local said = speech.settled_texts()
  t.eq(said[1], INTRO, "the intro")
  t.eq(said[2], "Male, Long curly hair", "item 1")
  t.near(audio.db(m.right.rms / m.left.rms), -12, 1.5, "the demo is louder on the left")
end)

t.case("item 51, Enter during its demo: IRC_1059", function()
  local m, id = audio.capture(function()
    return choose("xdotool key End; sleep 0.2; xdotool key Up; sleep 0.2; xdotool key Return; sleep 1.5; " ..
      hold("Return"))
  end)
  t.eq(id, "IRC_1059", "result")
  t.near(audio.db(m.right.rms / m.left.rms), 12, 1.5, "the demo is louder on the right")
end)

t.case("Space ends the demo and the menu comes back on the same item", function()
  speech.reset()
  t.eq(choose("xdotool key Down; sleep 0.2; xdotool key Return; sleep 1; " .. hold("space") .. "; sleep 0.5; " ..
    "xdotool key Return; sleep 1; " .. hold("Return")), "IRC_1003", "item 2 demonstrated twice, then chosen")
  local said = speech.settled_texts()
  t.eq(said[#said], "Male, Very short hair", "the menu came back without speaking")
end)

t.case("the Enter that starts a demo does not choose it", function()
  t.eq(choose("xdotool key Return; sleep 1; " .. hold("space") .. "; sleep 0.5; xdotool key Down; sleep 0.2; " ..
    "xdotool key Return; sleep 1; " .. hold("space") .. "; sleep 0.5; xdotool key Escape"), "",
    "two demos, then the menu left")
end)

t.case("leaving, or Back to previous menu, chooses nothing", function()
  speech.reset()
  t.eq(choose("xdotool key End; sleep 0.2; xdotool key Return"), "", "Back to previous menu")
  t.eq(speech.settled_texts()[3], "Back to previous menu", "item 52")
  t.eq(choose("xdotool key Escape"), "", "Escape")
end)

t.case("a demo that runs out brings the menu back", function()
  t.eq(choose("xdotool key Return; sleep 17.5; xdotool key Down; sleep 0.2; xdotool key Return; sleep 1; " ..
    hold("Return")), "IRC_1003", "after 321 ticks Down moves to item 2")
end)

t.case("a data set that is not a regular file ends the chooser; the others still play", function()
  -- Item 2's IRC_1003 is now last found as "IRC_1003 #2", a pipe.
  local home_sets = os.getenv("XDG_DATA_HOME") .. "/openal/hrtf"
  t.sh("mkfifo x.mhr; mkdir -p '" .. home_sets .. "'; mkfifo '" .. home_sets .. "/IRC_1003.mhr'")
  t.eq(choose("xdotool key Down; sleep 0.2; xdotool key Return"), "", "item 2 refused")
  local m, id = audio.capture(function() return choose("xdotool key Return; sleep 1.5; " .. hold("Return")) end)
  t.eq(id, "IRC_1002", "item 1 still chosen")
  t.near(audio.db(m.right.rms / m.left.rms), -12, 1.5, "and heard through its set")
  t.sh("rm -f x.mhr '" .. home_sets .. "/IRC_1003.mhr'")
end)

t.done()
