-- The mini-game kit, as a game uses it, by real keys: the instructions with
-- the best score, the clock held while paused, Escape's question pausing and
-- resuming what it was given (levels at the sink), a 20 ms tap, and the end
-- message in its one format with the best score kept.
local t = require("testlib")
local speech = require("speechlib")
local audio = require("audiolib")

local title = "kiv mini-game kit test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
require("requires")
sr = kiv.screen_reader()
kb = nil -- as under the front end, which drops its keyboard after the logo
local kit = require("mini_game_kit")
local keys = kiv.keys
local dir = os.getenv("KIV_TEST_DIR")

local QUESTION = "Leave the game? Enter to leave, Escape to go on"
local tone = dir .. "/kit_tone.wav"
audio.tone(tone, { seconds = 2, freq = 440 })

-- Sends keys one at a time, each once the text before it is said.
local function keys_when_said(text, names)
  local mark = t.speech_mark()
  t.later(0, t.said_times_cmd(mark, text, 1) .. "; " .. t.step_keys_cmd(mark, names))
end

local function said()
  return table.concat(speech.settled_texts(), "|")
end

t.case("the instructions: title, best score, text, Enter starts the clock; F1 repeats", function()
  os.remove(kiv.get_data_path("VKT Solutions", "Creepstead") .. "best_kit_a.txt")
  for _, c in ipairs({ { best = nil, text = "No best score yet." }, { best = 40, text = "Best score: 40." } }) do
    if c.best then keep_score("kit_a", c.best) end
    local game = kit.game({ id = "kit_a", title = "Kit game", instructions = "Catch them." })
    speech.reset()
    keys_when_said("Press Enter to start.", "F1 Return")
    t.eq(game:instructions(), true, "Enter starts")
    t.eq(said(), "Kit game.|" .. c.text .. "|Catch them.|Press Enter to start.|Catch them.", "spoken")
    t.ok(game:now() < 0.5, "the clock starts at the Enter: " .. game:now())
  end
end)

t.case("Escape at the instructions asks; Enter there leaves", function()
  local game = kit.game({ id = "kit_a", instructions = "Catch them." })
  speech.reset()
  keys_when_said("Press Enter to start.", "Escape Return")
  t.eq(game:instructions(), false, "left")
  local texts = speech.settled_texts()
  t.eq(texts[1], "kit a.", "the identifier said as words when there is no title")
  t.eq(texts[#texts], QUESTION, "the question")
end)

t.case("the question pauses the pool, a sound and the clock, and Escape resumes them", function()
  local game = kit.game({ id = "kit_b" })
  game.clock.count = 0
  local pool = kiv.sound_pool(4)
  local loop = kiv.sound()
  t.ok(loop:load(tone), "tone loaded")
  loop.loops = true
  local idle = kiv.sound()
  t.ok(idle:load(tone), "a sound that is not playing")
  local slot = pool:play_stationary(tone, true)
  t.ok(slot >= 0, "pool plays")
  t.ok(loop:play(), "sound plays")
  -- The game's own pause and resume see the clock as the question leaves it.
  local paused_at, resumed_at
  game.pausing = { pools = { pool }, sounds = { loop, idle },
    pause = function() paused_at = game:now() end,
    resume = function() resumed_at = game:now() end }
  kiv.rest(0.3)
  speech.reset()
  local rec = audio.record()

  t.later(0, t.said_cmd(QUESTION) .. "; sleep 1; xdotool keydown Escape sleep 0.05 keyup Escape")
  t.xdo("keydown Escape sleep 0.05 keyup Escape")
  local asked = require("socket").gettime()
  local went_on = game:poll(0.01)
  local question_seconds = require("socket").gettime() - asked
  kiv.rest(0.6)
  local m = rec:stop({ settle = 0 })
  t.eq(went_on, true, "Escape went on")
  -- The clock's count is put back before the game's resume: at most a tick between.
  t.ok(question_seconds > 0.9 and paused_at and resumed_at and math.abs(resumed_at - paused_at) <= 0.011,
    string.format("the clock held across a %.2f s question: %s at the pause, %s at the resume", question_seconds,
      tostring(paused_at), tostring(resumed_at)))
  t.eq(said(), QUESTION .. "|Back to the game.", "spoken")
  -- Loud before the question, silent while it is open, loud again after.
  local quiet = 0
  for _, w in ipairs(m.windows) do
    if w.t > 0.3 and w.t < 0.9 and math.max(w.left, w.right) < 0.001 then quiet = quiet + 1 end
  end
  t.ok(quiet > 10, "silent while the question is open (" .. quiet .. " quiet windows)")
  t.ok(loop.playing and pool:sound_is_playing(slot), "both play again")
  t.eq(idle.playing, false, "a sound that was not playing stays still")
  local last = m.windows[#m.windows]
  t.ok(math.max(last.left, last.right) > 0.01, "heard again at the end")
  pool:destroy_all()
  loop:stop()
end)

t.case("a 20 ms tap between two looks counts once", function()
  local game = kit.game({ id = "kit_b" })
  t.xdo("keydown space sleep 0.02 keyup space")
  kiv.rest(0.2)
  t.eq(game:pressed(keys.KEY_SPACE), true, "the tap")
  t.eq(game:pressed(keys.KEY_SPACE), false, "once")
  t.xdo("keydown space sleep 0.02 keyup space")
  kiv.rest(0.2)
  game:drain()
  t.eq(game:pressed(keys.KEY_SPACE), false, "drained")
end)

t.case("status keys: kept ones are not cut off by the next text", function()
  local score = 12
  local game = kit.game({ id = "kit_b", status = {
    { key = keys.KEY_S, say = function() return "Score: " .. score .. "." end, kept = true },
    { key = keys.KEY_W, say = function() return "Wave 2." end },
  } })
  game.started = true
  speech.reset()
  t.xdo("key --delay 30 s w")
  kiv.rest(0.2)
  game:answer_keys()
  local ev = speech.settled()
  t.eq(speech.describe(ev), speech.describe({ { kind = "cancel" }, { kind = "speak", text = "Score: 12." },
    { kind = "speak", text = "Wave 2." } }), "queued behind the score")
end)

t.case("the end message: one format, the best score kept, true on a loss, then the score and how it ended", function()
  local path = kiv.get_data_path("VKT Solutions", "Creepstead") .. "best_kit_c.txt"
  os.remove(path)
  local ends = {
    -- Only a score above 0 is kept: before one, the end says as the start does.
    { "left", nil, 0, nil, "You left the game.|Score: 0.|Time: 0 seconds.|No best score yet.", false },
    { "won", nil, 30, { "Moths caught: 3." }, "You won!|Score: 30.|Time: 0 seconds.|Moths caught: 3.|New best score!", false },
    { "lost", "the ghoul caught you", 10, nil, "You lost: the ghoul caught you.|Score: 10.|Time: 0 seconds.|Best score: 30.", true },
    { "left", nil, 0, nil, "You left the game.|Score: 0.|Time: 0 seconds.|Best score: 30.", false },
  }
  for _, c in ipairs(ends) do
    local game = kit.game({ id = "kit_c" })
    game.started = true
    game.clock.count = 0
    speech.reset()
    -- Space reads the whole message once its first line is said.
    keys_when_said(c[5]:match("^[^|]+"), "space Return")
    local lost, score, ended = game:finish(c[1], c[2], c[3], c[4])
    t.eq(lost, c[6], c[1] .. ": what the game returns")
    t.eq(score, c[3], c[1] .. ": and the score")
    t.eq(ended, c[1], c[1] .. ": and how it ended, which tells a run a game left from one won")
    local texts = speech.settled_texts()
    t.eq(texts[#texts], (c[5]:gsub("|", " ")), c[1] .. ": the whole message")
  end
  t.eq(t.read_file(path), "30\n", "the best score kept")
end)

t.done()
