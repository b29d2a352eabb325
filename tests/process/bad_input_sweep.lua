-- bad_input_sweep.lua: every name the registration holds, called with the
-- same small set of bad values. Each call must return, or raise a clean error
-- that names what was called; a crash or a hang fails the run (the sanitizers
-- and the test's time limit catch those). Run without an X server, so the
-- window cannot open and nothing may wait for keys.
--
-- The names are found, not listed: kiv's own fields, its variables, and each
-- class's methods and properties (the upvalues of the metatables' __index),
-- so a name added later is swept too.
local t = require("testlib")

local dir = assert(os.getenv("KIV_TEST_DIR"))
local short = dir .. "/short.wav"
-- 10 ms of a tone: the default text of every call, so that loads succeed and
-- what plays ends at once.
t.sh(string.format("sox -n -r 44100 -b 16 -c 1 %q synth 0.01 sine 440", short))
t.sh(string.format("mkdir -p %q/folder.wav && ln -sf /dev/zero %q/zero.flac && ln -sf /dev/urandom %q/urandom.wav",
  dir, dir, dir))
-- Every name is also given a device, and some of them write: only ever one
-- made in the test's own folder (the same device as /dev/zero), never the
-- machine's. Where no device can be made, a pipe stands in.
local device = dir .. "/zero.ogg"
if os.execute(string.format("mknod %q c 1 5 2>/dev/null", device)) ~= 0 then
  t.sh(string.format("mkfifo %q", device))
end
local device_kind = t.sh(string.format("stat -c %%F %q", device))
-- A FLAC of 10 ms whose STREAMINFO declares 100 hours: Allegro's reader would
-- allocate for all of them.
local long = dir .. "/long.flac"
t.sh(string.format("sox -n -r 44100 -b 16 -c 1 %q synth 0.01 sine 440", long))
local flac = assert(t.read_file(long))
local total = 100 * 3600 * 44100 -- 36 bits: the low nibble of byte 22, then bytes 23..26
t.write_file(long, flac:sub(1, 21) .. string.char(bit.band(flac:byte(22), 0xF0) + math.floor(total / 2^32))
  .. string.char(math.floor(total / 2^24) % 256, math.floor(total / 2^16) % 256, math.floor(total / 2^8) % 256,
    total % 256) .. flac:sub(27))
t.ok(not kiv.game_window("sweep", true), "no window without an X server")
kiv.game_window("sweep", false) -- audio, codecs

local function fn() end
local function pack(...) return {n = select("#", ...), ...} end
local bad = pack(
  nil, true, false, {}, {{}}, fn, coroutine.create(fn), kiv.keyboard(),
  0/0, math.huge, -math.huge, 2^31 - 1, -2^31, 2^31, 2^32, 2^53, -2^63, 1e308,
  "", string.rep("x", 2^20), "a\0b", short .. "\0.ogg", "12abc",
  dir .. "/missing.wav", dir .. "/folder.wav", dir .. "/zero.flac", dir .. "/urandom.wav", device, long)
local nbad = bad.n
local describe_bad = function(i)
  local v = bad[i]
  if type(v) == "string" then
    return #v > 60 and ("string of " .. #v) or string.format("%q", v)
  end
  return tostring(v)
end

-- An instance of every class, made with arguments the sweep learns.
local instances = {}
local most_args = 20

local ok_calls, errors = 0, 0
local problems = {}

-- The call must end; when it raises, the text must be a string that names
-- what the script called.
local function try(label, name, f, ...)
  local ok, err = pcall(f, ...)
  if ok then
    ok_calls = ok_calls + 1
    return true
  end
  errors = errors + 1
  if type(err) ~= "string" or not err:find(name, 1, true) or err:find("C++ exception", 1, true) then
    problems[#problems + 1] = label .. ": " .. tostring(err):sub(1, 200)
  end
  return false, err
end

-- Arguments the call accepts: a string naming a real sound where it may, a
-- small number where a number is needed, a table or an object where the
-- binder says so. The binder's errors name the position to change.
local function learn_args(name, f, self)
  local args = {}
  for i = 1, most_args do args[i] = short end
  local function call()
    if self ~= nil then return pcall(f, self, unpack(args, 1, most_args)) end
    return pcall(f, unpack(args, 1, most_args))
  end
  for _ = 1, 3 * most_args do
    local ok, err = call()
    if ok then return args end
    local pos, detail = tostring(err):match("bad argument #(%d+) to '[^']*' %((.*)%)$")
    pos = tonumber(pos)
    if not pos then return args end -- not a type error: the arguments are right
    if detail:find("argument must be a table", 1, true) then
      args[pos] = {short}
    elseif detail:find("^number expected") then
      args[pos] = 0.001
    else
      local class = detail:match("^(%w+) expected")
      if class and instances[class] then args[pos] = instances[class] else return args end
    end
  end
  return args
end

local function sweep_call(label, name, f, self)
  local args = learn_args(name, f, self)
  local function call(what, a)
    if self ~= nil then return try(what, name, f, self, unpack(a, 1, most_args)) end
    return try(what, name, f, unpack(a, 1, most_args))
  end
  -- The name first, so that a hang shows where it happened.
  local started = os.time()
  io.write("sweeping ", label, "\n")
  io.flush()
  call(label .. "()", {})
  call(label .. " with learned arguments", args)
  for pos = 1, most_args do
    for i = 1, nbad do
      local a = {unpack(args, 1, most_args)}
      a[pos] = bad[i]
      call(label .. " #" .. pos .. " = " .. describe_bad(i), a)
    end
  end
  if self ~= nil then
    for i = 1, nbad do try(label .. " on bad self", name, f, bad[i], unpack(args, 1, most_args)) end
  end
  if os.time() - started > 2 then print("  (" .. (os.time() - started) .. " s)") end
end

local function index_tables(value) return t.lookup_tables(debug.getmetatable(value)) end

local function sorted_keys(tbl)
  local keys = {}
  for k in pairs(tbl) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  return keys
end

local swept = {}

t.case("every class: constructor, methods, properties", function()
  local classes = {}
  for _, name in ipairs(sorted_keys(kiv)) do
    local v = rawget(kiv, name)
    local mt = type(v) == "table" and debug.getmetatable(v)
    if mt and mt.__call then classes[#classes + 1] = name end
  end
  t.ok(#classes >= 9, "classes found: " .. table.concat(classes, ","))
  -- Constructors first, so that methods taking objects find them.
  for _, cname in ipairs(classes) do
    local ctor = function(...) return kiv[cname](...) end
    local args = learn_args(cname, ctor)
    local ok, obj = pcall(ctor, unpack(args, 1, most_args))
    t.ok(ok, cname .. " constructed: " .. tostring(obj))
    instances[cname] = obj
  end
  for _, cname in ipairs(classes) do
    local ctor = function(...) return kiv[cname](...) end
    sweep_call("kiv." .. cname .. "()", cname, ctor)
    swept[#swept + 1] = cname
    local up = index_tables(instances[cname])
    for _, m in ipairs(sorted_keys(up.methods)) do
      -- A fresh object for each method, so one method's bad values do not
      -- leave the next with a broken object.
      local self = kiv[cname](unpack(learn_args(cname, ctor), 1, most_args))
      sweep_call(cname .. ":" .. m, m, up.methods[m], self)
      swept[#swept + 1] = cname .. ":" .. m
    end
    for _, p in ipairs(sorted_keys(up.getters)) do
      local self = instances[cname]
      try(cname .. "." .. p, p, function() return self[p] end)
      for i = 1, nbad do
        try(cname .. "." .. p .. " read on bad self", p, up.getters[p], bad[i])
      end
      swept[#swept + 1] = cname .. "." .. p
    end
    for _, p in ipairs(sorted_keys(up.setters)) do
      local self = instances[cname]
      for i = 1, nbad do
        try(cname .. "." .. p .. " = " .. describe_bad(i), p, function() self[p] = bad[i] end)
      end
    end
  end
end)

t.case("every kiv function and variable", function()
  for _, name in ipairs(sorted_keys(kiv)) do
    local v = rawget(kiv, name)
    if type(v) == "function" and name ~= "game_window" then
      sweep_call("kiv." .. name, name, v)
      swept[#swept + 1] = name
    end
  end
  local up = index_tables(kiv)
  for _, name in ipairs(sorted_keys(up.getters)) do
    try("kiv." .. name, name, function() return kiv[name] end)
    for i = 1, nbad do
      try("kiv." .. name .. " = " .. describe_bad(i), name, function() kiv[name] = bad[i] end)
    end
    swept[#swept + 1] = name
  end
  kiv.arg = {"kiv-run"}
  local keys = index_tables(kiv.keys)
  for _, name in ipairs(sorted_keys(keys.setters)) do
    for i = 1, nbad do try("kiv.keys." .. name, name, function() kiv.keys[name] = bad[i] end) end
  end
  -- Last, as it may open the window if some X server is reachable after all.
  sweep_call("kiv.game_window", "game_window", kiv.game_window)
  swept[#swept + 1] = "game_window"
end)

t.case("no call crashed, hung or raised an unclear error", function()
  print(string.format("%d names swept, %d calls returned, %d raised", #swept, ok_calls, errors))
  t.ok(ok_calls > 0 and errors > 0, "both kinds of outcome seen")
  t.eq(#problems, 0, "unclear errors:\n  " .. table.concat(problems, "\n  ", 1, math.min(#problems, 40)))
end)

t.case("the device given to every name is still there, as it was", function()
  t.eq(t.sh(string.format("stat -c %%F %q", device)), device_kind, "what is at " .. device)
end)

-- Everything made above is collected now, while the engine still runs.
instances = nil
collectgarbage()
collectgarbage()
t.done()
