-- mini_game_kit: what every mini-game of the house does the same way. The
-- instructions before play, a game clock that stops while the game is paused,
-- a keyboard that never loses a quick tap, Escape's question, the keys that
-- tell (status keys, F1, F2, the volumes) and the end message with the best
-- score. A game makes one with kit.game{...} at the start of its run and asks
-- it in its loop:
--
--   local game = kit.game({ id = "moth_parade", title = "Moth parade", instructions = TEXT })
--   game.status = { { key = keys.KEY_S, say = function() return "Score: " .. score .. "." end, kept = true } }
--   game.pausing = { pools = { pool } }
--   if not game:instructions() then return game:finish("left", nil, 0) end
--   while game:poll(0.01) do ... game:pressed(keys.KEY_SPACE) ... game:now() ... end
--   return game:finish("won", nil, score)
--
-- Reads the library's globals sr, announce, announce_kept, comfort_keys,
-- show_message, format_time, best_score and keep_score; sets kb (the held
-- keys arrow_movement reads) when the front end left none.
local M = {}

local keys = kiv.keys

local QUESTION = "Leave the game? Enter to leave, Escape to go on"
local BACK = "Back to the game."
local QUESTION_HELP = "Press Enter to leave the game, or Escape to go on playing."
-- A key of play pressed before the game starts: nothing it tells is true yet.
local NOT_YET = "Not in a game yet. Press Enter to start."
-- Seconds between two looks at the keys while nothing moves (instructions, question).
local CALM_REST = 0.02
-- The clock's step: finer ticks would wake the timer's thread for nothing.
local TICK = 0.01

local Game = {}
Game.__index = Game

-- settings: id (the best score's name), title (said first), instructions
-- (said before play and again on F1). Optional: status, pausing, play_keys
-- (see below).
function M.game(settings)
  assert(type(settings) == "table", "kit.game needs a table of settings")
  assert(type(settings.id) == "string" and settings.id ~= "", "kit.game: id must be the game's identifier")
  local g = setmetatable({}, Game)
  g.id = settings.id
  g.title = settings.title or spoken_name(settings.id)
  g.instructions_text = settings.instructions or ""
  -- { { key = code, say = function() → text, kept = bool }, ... }: kept texts
  -- carry state (a score, lives) and are never cut off by the next text.
  g.status = settings.status or {}
  -- What Escape's question pauses besides the clock: { pools = {...},
  -- sounds = {...}, timers = {...}, pause = function, resume = function }.
  g.pausing = settings.pausing or {}
  -- The codes the game reads in play besides the status keys (arrows,
  -- Space, ...): the instructions screen answers them as it does status keys.
  g.play_keys = settings.play_keys or {}
  -- Every code the game read in play, by game:pressed or game:held: a key
  -- the game answers that its instructions may not leave out.
  g.asked = {}
  -- Presses are read from a sticky keyboard, which keeps a press until it is
  -- read however short the tap; kb tells which keys are held.
  g.taps = kiv.keyboard()
  g.taps.sticky = true
  if kb == nil then kb = kiv.keyboard() end
  g.clock = kiv.timer(TICK)
  g.started = nil
  g:drain()
  return g
end

-- True once for every press of code since the last look, however short.
function Game:pressed(code)
  if self.started then self.asked[code] = true end
  return self.taps:key_pressed(code)
end

-- True while code is held down.
function Game:held(code)
  if self.started then self.asked[code] = true end
  return kb:key_down(code)
end

-- The kit's own reads, which are not the game's keys.
local function tapped(self, code)
  return self.taps:key_pressed(code)
end

-- Pressed alone they are no key of play; with Shift, Page Up is a volume.
local MODIFIERS = {
  [keys.KEY_LSHIFT] = true, [keys.KEY_RSHIFT] = true, [keys.KEY_LCTRL] = true, [keys.KEY_RCTRL] = true,
  [keys.KEY_ALT] = true, [keys.KEY_ALTGR] = true,
}

-- Forgets every press so far: keys meant for what came before (a menu, the
-- last move) are not an answer to what comes next.
function Game:drain()
  self.taps:key_down(0)
  self.taps:clear()
  kb:key_down(0)
  kb:clear()
end

-- Seconds of play: from the end of the instructions, still while paused.
function Game:now()
  return self.clock.count * TICK
end

-- Holds the clock and what is given (default: game.pausing); the function
-- returned lets everything go on as it was.
function Game:pause(what)
  what = what or self.pausing
  local clock_count = self.clock.count
  local timers = {}
  for i, t in ipairs(what.timers or {}) do timers[i] = t.count end
  for _, p in ipairs(what.pools or {}) do p:pause_all() end
  local playing = {}
  for _, s in ipairs(what.sounds or {}) do
    if s.playing then
      s:pause()
      playing[#playing + 1] = s
    end
  end
  if what.pause then what.pause() end
  return function()
    self.clock.count = clock_count
    for i, t in ipairs(what.timers or {}) do t.count = timers[i] end
    for _, p in ipairs(what.pools or {}) do p:resume_all() end
    for _, s in ipairs(playing) do s:play() end
    if what.resume then what.resume() end
  end
end

-- Escape's question, with everything paused while it is open. True to leave
-- (what was paused stays paused: the game is over); false goes on.
function Game:ask_leave(what)
  local go_on = self:pause(what)
  self:drain()
  announce(QUESTION)
  local function pressed(code) return tapped(self, code) end
  while true do
    kiv.rest(CALM_REST)
    if tapped(self, keys.KEY_ENTER) or tapped(self, keys.KEY_PAD_ENTER) then return true end
    if tapped(self, keys.KEY_ESCAPE) then
      self:drain()
      go_on()
      announce(BACK)
      return false
    end
    comfort_keys(QUESTION_HELP, pressed)
  end
end

-- The status keys, F1 (the instructions), F2 and the volume keys. Before
-- the start every key of the game, status or play, says that it is not yet.
function Game:answer_keys()
  local function pressed(code) return tapped(self, code) end
  comfort_keys(self.instructions_text, pressed)
  if not self.started then
    local any = false
    for _, s in ipairs(self.status) do any = pressed(s.key) or any end
    for _, code in ipairs(self.play_keys) do
      if not MODIFIERS[code] then any = pressed(code) or any end
    end
    if any then announce(NOT_YET) end
    return
  end
  for _, s in ipairs(self.status) do
    if self:pressed(s.key) then (s.kept and announce_kept or announce)(s.say()) end
  end
end

-- One pass of a game's loop: rests, answers the keys that tell and asks
-- Escape's question. False once the player chose to leave.
function Game:poll(rest)
  kiv.rest(rest or CALM_REST)
  if tapped(self, keys.KEY_ESCAPE) and self:ask_leave() then return false end
  self:answer_keys()
  return true
end

local ARROWS = { keys.KEY_LEFT, keys.KEY_RIGHT, keys.KEY_UP, keys.KEY_DOWN }

-- arrow_movement (with its edge sounds) for a game that reads taps: a press
-- is one step at once, however short the tap, and a fresh press against an
-- edge bumps it again; holding walks on at every move_timer period. True
-- when the player moved (moved is cleared and move_timer restarted), then
-- whether an arrow was pressed.
function Game:walk(...)
  local arrow
  for _, k in ipairs(ARROWS) do
    if self:pressed(k) then arrow = k end
  end
  if arrow then
    -- arrow_movement reads the held keys from kb: it is shown the pressed
    -- arrow alone, as if held since the last step.
    local keyboard = kb
    kb = { key_down = function(_, code) return code == arrow end }
    prev_x, prev_y = nil, nil
    if move_timer.count == 0 then move_timer.count = 1 end
    local ok, err = pcall(arrow_movement, ...)
    kb = keyboard
    prev_x, prev_y = prev_x or x, prev_y or y
    if not ok then error(err, 0) end
  else
    arrow_movement(...)
  end
  local stepped = moved
  if stepped then
    moved = false
    move_timer:reset()
  end
  return stepped, arrow ~= nil
end

-- The text said of the best score so far: only a score above 0 is kept, so
-- before one there is none, at the start and at the end alike.
function Game:best_text()
  local best = best_score(self.id)
  if best > 0 then return "Best score: " .. best .. "." end
  return "No best score yet."
end

-- The title, the best score so far (first, so that a player who knows the
-- game and presses Enter at once has heard it), the instructions and "Press
-- Enter to start."; then waits. Enter starts the clock and returns true; leaving at
-- Escape's question returns false.
function Game:instructions()
  self:drain()
  announce(self.title .. ".")
  sr:speak_any(self:best_text())
  sr:speak_any(self.instructions_text)
  sr:speak_any("Press Enter to start.")
  while self:poll(CALM_REST) do
    if tapped(self, keys.KEY_ENTER) or tapped(self, keys.KEY_PAD_ENTER) then
      self:drain()
      self.clock.count = 0
      self.started = true
      return true
    end
  end
  return false
end

-- Seconds played, whole.
function Game:elapsed()
  return self.started and math.floor(self:now()) or 0
end

-- The end: result is "won", "lost" (reason says why, without the full stop)
-- or "left"; score the score; lines, optional, what the game adds after the
-- time. The best score is kept, the message shown with show_message (it can
-- be copied), and what run_game_<id> returns is returned: true on a loss,
-- then the score, then "won", "lost" or "left" as the message said, so that
-- a run tells a game left from one won.
function Game:finish(result, reason, score, lines)
  score = score or 0
  local message = {}
  if result == "won" then
    message[1] = "You won!"
  elseif result == "lost" then
    message[1] = reason and ("You lost: " .. reason .. ".") or "You lost."
  else
    message[1] = "You left the game."
  end
  message[#message + 1] = "Score: " .. score .. "."
  message[#message + 1] = "Time: " .. format_time(self:elapsed()) .. "."
  for _, line in ipairs(lines or {}) do message[#message + 1] = line end
  local _, new = keep_score(self.id, score)
  message[#message + 1] = new and "New best score!" or self:best_text()
  -- The key that ended the game must not also close the message.
  self:drain()
  show_message(message, message)
  return result == "lost", score, (result == "won" or result == "lost") and result or "left"
end

-- "1 life", "3 lives".
function M.plural(n, one, many)
  return n .. " " .. (n == 1 and one or many)
end

local NUMBER_WORDS = { "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten" }

-- "one life", "three lives": for the instructions, which tell no state, so
-- that they are never taken for a count that changed.
function M.spelled(n, one, many)
  return (NUMBER_WORDS[n] or tostring(n)) .. " " .. (n == 1 and one or many)
end

return M
