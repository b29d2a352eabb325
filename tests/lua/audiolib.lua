-- audiolib.lua: what the engine really sends to the harness's audio sink.
-- Records the null sink's monitor with parec and measures the recording with
-- tests/harness/audio_measure.py; makes tone fixtures with sox and HRTF data
-- sets with makehrtf (tests/harness/hrtf_sets.py).
--
--   local audio = require("audiolib")
--   audio.tone("a440.wav", {freq = 440, seconds = 1})
--   local rec = audio.record()
--   ... play something, wait for it ...
--   local m = rec:stop()          -- m.left.rms, m.right.frequency, m.active_duration,
--                                 -- m.sounding_duration (less the gaps: m.gaps, m.gap_duration),
--                                 -- m.windows[i] = {t, left, right}
--   audio.db(m.left.rms / ref)    -- a ratio in decibels
--   local m = audio.listen(0.4)   -- the next 0.4 s of a sound that goes on
--   audio.time_above(m, 0.01)     -- seconds of windows louder than 0.01 rms

local audio = {}

local function sh(cmd)
  local p = assert(io.popen(cmd, "r"))
  local out = p:read("*a")
  p:close()
  return out
end

local function q(s) return "'" .. tostring(s):gsub("'", "'\\''") .. "'" end

local function file_size(path)
  local f = io.open(path, "rb")
  if not f then return 0 end
  local size = f:seek("end")
  f:close()
  return size
end

-- Not kiv.rest: Allegro's al_rest needs the system installed, and a test may
-- record before anything has installed it.
local function rest(seconds)
  os.execute(string.format("sleep %.3f", seconds))
end

local counter = 0

-- The loudest sample (full scale 1) of the last `seconds` of a recording.
local function tail_peak(path, seconds)
  local f = io.open(path, "rb")
  if not f then return 0 end
  local size = f:seek("end")
  size = size - size % 4
  local bytes = math.min(size, math.floor(seconds * 44100) * 4)
  f:seek("set", size - bytes)
  local data = f:read(bytes) or ""
  f:close()
  local peak = 0
  for i = 1, #data - 1, 2 do
    local lo, hi = data:byte(i, i + 1)
    local v = hi * 256 + lo
    if v >= 32768 then v = 65536 - v end
    if v > peak then peak = v end
  end
  return peak / 32768
end

function audio.db(ratio) return 20 * math.log10(ratio) end

-- The rms per channel of a mono sine of `amplitude` played by a kiv.sound with
-- engine pan `pan` (-100 .. 100) and gain `gain_db`: the engine's pan law gives
-- Allegro's pan a = sign(p) * (1 - 10^(-|p|/20)), and Allegro puts a mono
-- sample at sqrt(1 - a) / 2 left and sqrt(1 + a) / 2 right.
function audio.expected_levels(pan, gain_db, amplitude)
  local a = 1 - 10 ^ (-math.min(math.abs(pan), 100) / 20)
  if pan < 0 then a = -a end
  local rms = (amplitude or 0.5) / math.sqrt(2) * 10 ^ (math.max(math.min(gain_db or 0, 0), -100) / 20)
  return rms * math.sqrt(1 - a) / 2, rms * math.sqrt(1 + a) / 2
end

-- A 16-bit sine fixture (Allegro loads 8- and 16-bit WAV only).
-- opts: freq (440), seconds (1), amplitude (0.5, linear), channels (1), rate (44100).
function audio.tone(path, opts)
  opts = opts or {}
  local cmd = string.format("sox -n -b 16 -r %d -c %d %s synth %g sine %g vol %g 2>&1",
    opts.rate or 44100, opts.channels or 1, q(path), opts.seconds or 1, opts.freq or 440,
    opts.amplitude or 0.5)
  local out = sh(cmd)
  assert(file_size(path) > 44, "sox could not make " .. path .. ": " .. out)
  return path
end

-- HRTF data sets for OpenAL Soft in `dir`, built in parallel: sets is a list
-- of {name, left, right}; each set gives every direction the linear ear
-- levels left and right, so the set in use shows as the level difference.
function audio.hrtf_sets(dir, sets)
  local helper = (os.getenv("KIV_TESTS") or "tests") .. "/harness/hrtf_sets.py"
  local args = ""
  for _, s in ipairs(sets) do args = args .. string.format(" %s=%g,%g", q(s[1]), s[2], s[3]) end
  local out = sh("python3 " .. q(helper) .. " " .. q(dir) .. args .. " 2>&1 && echo built")
  assert(out:find("built\n$"), "hrtf_sets.py: " .. out)
  return dir
end

-- Measures a raw s16le stereo 44100 Hz file; opts: window, threshold (dBFS), trim (seconds).
function audio.measure(path, opts)
  opts = opts or {}
  local helper = (os.getenv("KIV_TESTS") or "tests") .. "/harness/audio_measure.py"
  local args = ""
  for _, k in ipairs({"window", "threshold", "trim"}) do
    if opts[k] then args = args .. string.format(" --%s %g", k, opts[k]) end
  end
  local out = sh("python3 " .. q(helper) .. " " .. q(path) .. args)
  local chunk = assert(load("return " .. out), "bad measurement: " .. out)
  return chunk()
end

-- The seconds a measurement's windows spend above `floor` (rms, 0.01 when
-- nil) on `channel` ("left" or "right"), or on the louder one when nil.
function audio.time_above(m, floor, channel)
  floor = floor or 0.01
  local w = m.windows
  local step = #w > 1 and w[2].t - w[1].t or 0.01
  local total = 0
  for _, window in ipairs(w) do
    local level = channel and window[channel] or math.max(window.left, window.right)
    if level > floor then total = total + step end
  end
  return total
end

local recorder = {}
recorder.__index = recorder

-- Starts recording the sink and returns once data arrives.
function audio.record(path)
  counter = counter + 1
  path = path or string.format("capture%d.raw", counter)
  if path ~= "/dev/null" then os.remove(path) end
  local sink = os.getenv("KIV_SINK") or "kiv_sink"
  local pid = sh(string.format(
    "parec -d %s --format=s16le --rate=44100 --channels=2 --latency-msec=10 > %s 2>/dev/null & echo $!",
    q(sink .. ".monitor"), q(path))):match("(%d+)")
  assert(pid, "parec did not start")
  local waited = 0
  while path ~= "/dev/null" and file_size(path) == 0 and waited < 10 do
    rest(0.01)
    waited = waited + 0.01
  end
  assert(path == "/dev/null" or file_size(path) > 0, "parec records nothing from " .. sink .. ".monitor")
  return setmetatable({pid = pid, path = path}, recorder)
end

function recorder:kill()
  if self.pid then
    os.execute("kill " .. self.pid .. " 2>/dev/null")
    for _ = 1, 500 do
      local status = os.execute("kill -0 " .. self.pid .. " 2>/dev/null")
      if status ~= 0 and status ~= true then break end
      rest(0.01)
    end
    self.pid = nil
  end
end

-- Stops the recorder and measures it. The server plays what the engine has
-- mixed some time later (under Wine 0.3 s and more, while the engine already
-- reports the sound over), so after `tail` seconds (default 0.1) recording
-- goes on until the last 50 ms were quiet, for `settle` seconds at the most
-- (default 1).
function recorder:stop(opts)
  opts = opts or {}
  rest(opts.tail or 0.1)
  for _ = 1, math.floor((opts.settle or 1) / 0.05) do
    if tail_peak(self.path, 0.05) < 10 ^ (-50 / 20) then break end
    rest(0.05)
  end
  self:kill()
  return audio.measure(self.path, opts)
end

-- The null sink renders in long blocks while no client asks for low latency,
-- so sounds would start and end late (by up to 2 s) unless something records
-- it. Requiring this library therefore keeps a recorder on the sink for the
-- rest of the run (it ends with the test's audio server).
local awake = nil
function audio.awake()
  if not awake then awake = audio.record("/dev/null") end
  return awake
end

-- Records while fn runs; returns the measurement and fn's results. opts as
-- recorder:stop's and audio.measure's.
function audio.capture(fn, opts)
  local rec = audio.record()
  local results = {fn()}
  return rec:stop(opts), unpack(results)
end

-- How many output streams the engine has open at the sound server, by the
-- name Allegro's PulseAudio voices give them.
-- This process's streams at the sound server, whatever names they carry.
-- /proc/self is the engine when Lua itself opens it.
function audio.game_streams()
  local f = assert(io.open("/proc/self/stat", "r"))
  local pid = f:read("*n")
  f:close()
  local n = 0
  for _ in sh("pactl list sink-inputs 2>/dev/null"):gmatch('application%.process%.id = "' .. pid .. '"') do
    n = n + 1
  end
  return n
end

function audio.voices_at_server()
  local out = sh("pactl list sink-inputs 2>/dev/null")
  local n = 0
  for _ in out:gmatch('media.name = "Allegro Voice"') do n = n + 1 end
  return n
end

-- Records the next `seconds` of what plays now (a looping sound, say): no
-- wait for quiet at the end, as the sound goes on.
function audio.listen(seconds)
  local rec = audio.record()
  kiv.rest(seconds)
  return rec:stop({settle = 0})
end

if os.getenv("KIV_SINK") then audio.awake() end

return audio
