-- no_window_cases.lua: without an X server the window cannot open, so no key
-- can come: whatever would wait for keys fails at once instead (the log lines
-- are counted by test_bad_input_sweep.py once the engine has ended).
local t = require("testlib")
local dir = assert(os.getenv("KIV_TEST_DIR"))
local short = dir .. "/short.wav"
t.sh(string.format("sox -n -r 44100 -b 16 -c 1 %q synth 0.01 sine 440", short))
t.ok(not kiv.game_window("no window", true), "no window without an X server")

t.case("failure values at once", function()
  local cases = {
    { "menu", function() local m = kiv.dynamic_menu(1); m:add_item_text("a", 1); return m:run_extended("", "", 1, true) end, -1 },
    { "created menu", function() return kiv.create_menu({ "a" }, {}):run("", "") end, -1 },
    { "power bar", function() return kiv.power_bar(short, 0, 50, 150, 0.01) end, -100 },
    { "direction bar", function() return kiv.direction_bar(short, 200, -50, 50, 0.01) end, -100 },
    { "get_chars", function() return kiv.keyboard():get_chars() end, "" },
    { "learn_sounds", function() return kiv.learn_sounds("") end, nil },
    { "generic_menu", function() return kiv.generic_menu({}, short, true, short, short) end, "invalid" },
  }
  for _, case in ipairs(cases) do
    t.eq(case[2](), case[3], case[1])
  end
end)
t.done()
