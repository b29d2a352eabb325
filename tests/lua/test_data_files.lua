-- data_files.save puts a whole new copy in place of the old one, and a save
-- that cannot finish leaves the old copy as it was. Nothing found at the one
-- temporary name every save once used (a link, a pipe, a folder) is followed,
-- waited on or in the way. Also run under Wine, on Windows's own rename.
local t = require("testlib")
lfs = require("lfs")
local data_files = require("data_files")

local windows = package.config:sub(1, 1) == "\\"
local dir = os.getenv("KIV_TEST_DIR") .. "/data_files"
lfs.mkdir(dir)
local folders = 0

-- A new empty folder for one case.
local function new_folder()
  folders = folders + 1
  local folder = dir .. "/case" .. folders
  assert(lfs.mkdir(folder))
  return folder
end

local function entries(folder)
  local names = {}
  for name in lfs.dir(folder) do
    if name ~= "." and name ~= ".." then names[#names + 1] = name end
  end
  return t.sorted(names)
end

-- (what, the file's name, what is at its place before (false for nothing, a
--  text or "<folder>"), what is at the file's name .. ".tmp" before, result,
--  what is at the file's place after, what the folder holds after)
local cases = {
  { "a first save", "best.txt", false, false, true, "new", "best.txt" },
  { "a save over an old copy", "best.txt", "old", false, true, "new", "best.txt" },
  { "a folder in the file's place is left alone", "best.txt", "<folder>", false, false, "<folder>", "best.txt" },
  { "a folder at house.json.tmp is not in the way", "house.json", "old", "<folder>", true, "new",
    "house.json,house.json.tmp" },
  { "a folder at best_x.txt.tmp is not in the way", "best_x.txt", false, "<folder>", true, "new",
    "best_x.txt,best_x.txt.tmp" },
}

local function put(path, what)
  if what == "<folder>" then
    assert(lfs.mkdir(path))
  elseif what then
    t.write_file(path, what)
  end
end

local function found(path)
  local mode = lfs.attributes(path, "mode")
  if mode == "directory" then return "<folder>" end
  if mode == "file" then return t.read_file(path) end
  return mode
end

for _, c in ipairs(cases) do
  local what, name, before, at_temporary, want, want_after, want_entries = unpack(c)
  t.case(what, function()
    local folder = new_folder()
    local path = folder .. "/" .. name
    put(path, before)
    put(path .. ".tmp", at_temporary)
    local ok, result, why = pcall(data_files.save, path, "new")
    t.ok(ok, tostring(result))
    t.eq(result, want, "result")
    t.eq(why ~= nil, not want, "a reason when it fails: " .. tostring(why))
    t.eq(found(path), want_after, "the file")
    t.eq(entries(folder), want_entries, "the folder")
  end)
end

t.case("kiv.replace_file gives true once the file holds the text", function()
  local folder = new_folder()
  t.write_file(folder .. "/best.txt", "old")
  local done, why = kiv.replace_file(folder .. "/best.txt", "new")
  t.eq(done, true, "the result")
  t.eq(why, nil, "no reason")
  t.eq(t.read_file(folder .. "/best.txt"), "new", "the file")
end)

t.case("the missing folders of a first save are made", function()
  local folder = new_folder()
  t.eq(data_files.save(folder .. "/VKT Solutions/Creepstead/house.json", "new"), true, "result")
  t.eq(t.read_file(folder .. "/VKT Solutions/Creepstead/house.json"), "new", "the file")
end)

-- What kiv.replace_file refuses, leaving the old copy: (what, the name in
-- the case's folder ("" for an empty path), the text, part of the reason).
local refusals = {
  { "an empty name", "", "new", "empty" },
  { "a name holding a NUL byte", "best.txt\0.x", "new", "NUL" },
  { "a text over 32 MiB", "best.txt", string.rep("x", 32 * 1024 * 1024 + 1), "larger than 33554432 bytes" },
  { "a folder that is not there", "missing/best.txt", "new", "missing" },
}

for _, c in ipairs(refusals) do
  local what, name, text, reason = unpack(c)
  t.case("kiv.replace_file refuses " .. what, function()
    local folder = new_folder()
    t.write_file(folder .. "/best.txt", "old")
    local done, why = kiv.replace_file(name == "" and "" or folder .. "/" .. name, text)
    t.eq(done, nil, "the result")
    t.ok(type(why) == "string" and why:find(reason, 1, true), "the reason: " .. tostring(why))
    t.eq(t.read_file(folder .. "/best.txt"), "old", "the old copy")
    t.eq(entries(folder), "best.txt", "nothing left beside it")
  end)
end

t.case("data_files.save refuses a text that is not a string, keeping the old copy", function()
  local folder = new_folder()
  t.write_file(folder .. "/best.txt", "old")
  t.raises(function() data_files.save(folder .. "/best.txt", nil) end, "must be a string, not nil")
  t.eq(t.read_file(folder .. "/best.txt"), "old", "the old copy")
end)

-- Names near the file system's limit of 255 bytes a name: the new copy's own
-- name must fit too. (what, the file's name)
local long_names = {
  { "a name of 235 bytes", string.rep("a", 231) .. ".txt" },
  { "a name of 255 bytes", string.rep("b", 251) .. ".txt" },
  { "a name of 255 bytes in two-byte letters", string.rep("\195\169", 125) .. "x.txt" },
}

for _, c in ipairs(long_names) do
  local what, name = unpack(c)
  -- Windows's own paths end at 260 characters, folder included.
  if windows then break end
  t.case("kiv.replace_file replaces " .. what, function()
    local folder = new_folder()
    t.write_file(folder .. "/" .. name, "old")
    local done, why = kiv.replace_file(folder .. "/" .. name, "new")
    t.eq(done, true, "the result: " .. tostring(why))
    t.eq(t.read_file(folder .. "/" .. name), "new", "the file")
    t.eq(entries(folder), name, "nothing left beside it")
  end)
end

-- Links and pipes: Linux's own. Each save runs in a process of its own under
-- `timeout`, so a save that waits on a pipe fails its case instead of hanging.
-- (what, the file's name, the thing made, where: "tmp" at the name .. ".tmp",
--  "file" in the file's place; the file before, false for none)
local hazards = {
  { "a link at house.json.tmp to a file outside", "house.json", "link", "tmp", false },
  { "a link at best_x.txt.tmp to a file outside, over an old copy", "best_x.txt", "link", "tmp", "old" },
  { "a link at house.json.tmp to a missing file outside", "house.json", "dangling link", "tmp", "old" },
  { "a pipe at house.json.tmp", "house.json", "pipe", "tmp", "old" },
  { "a pipe at best_x.txt.tmp", "best_x.txt", "pipe", "tmp", false },
  { "a link in house.json's place to a file outside", "house.json", "link", "file", false },
}

local kinds = { link = "link", ["dangling link"] = "link", pipe = "named pipe" }

local function quoted(s) return "'" .. s:gsub("'", "'\\''") .. "'" end

local function save_elsewhere(path)
  local script = dir .. "/save.lua"
  t.write_file(script, string.format('lfs = require("lfs")\nprint(require("data_files").save(%q, "new"))\n', path))
  return t.sh(string.format("cd %s && timeout 20 %s %s 2>&1", quoted(dir), quoted(kiv.arg[1]), quoted(script)))
end

for _, c in ipairs(hazards) do
  local what, name, kind, where, before = unpack(c)
  if windows then break end
  t.case(what .. ": the save works, and nothing outside is touched", function()
    local folder = new_folder()
    local path = folder .. "/" .. name
    local outside = folder .. ".outside"
    os.remove(outside)
    if kind == "link" then t.write_file(outside, "precious") end
    put(path, before)
    local hazard = where == "tmp" and path .. ".tmp" or path
    if kind == "pipe" then
      t.sh("mkfifo " .. quoted(hazard))
    else
      t.sh("ln -s " .. quoted(outside) .. " " .. quoted(hazard))
    end
    t.eq(lfs.symlinkattributes(hazard, "mode"), kinds[kind], "made")
    t.eq(save_elsewhere(path), "true\n", "the save")
    t.eq(lfs.symlinkattributes(path, "mode"), "file", "a file in its place")
    t.eq(t.read_file(path), "new", "the file")
    t.eq(found(outside), kind == "link" and "precious" or nil, "outside")
    t.eq(entries(folder), where == "tmp" and name .. "," .. name .. ".tmp" or name, "the folder")
    if where == "tmp" then t.eq(lfs.symlinkattributes(hazard, "mode"), kinds[kind], "left as it was") end
  end)
end

-- What is never replaced: a save is refused and the thing stays as it was,
-- since renaming over a device as root would take the system's own name.
-- (what, the shell command making it at $P, its mode as lfs tells it, part of
--  the reason)
local never_replaced = {
  { "a pipe", "mkfifo \"$P\"", "named pipe", "is a pipe" },
  { "a socket", "python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \"$P\"",
    "socket", "is a socket" },
  -- The same device as /dev/zero, made in the case's own folder.
  { "a device", "mknod \"$P\" c 1 5", "char device", "is a device" },
}

local function made(command, path)
  return os.execute((command:gsub("%$P", (path:gsub("%%", "%%%%")))) .. " 2>/dev/null")
end

for _, c in ipairs(never_replaced) do
  local what, command, mode, reason = unpack(c)
  if windows then break end
  t.case("kiv.replace_file and data_files.save leave " .. what .. " in the file's place", function()
    local folder = new_folder()
    local path = folder .. "/best.txt"
    if made(command, path) ~= 0 then
      print("  (skipped: " .. what .. " cannot be made here)")
      return
    end
    local done, why = kiv.replace_file(path, "new")
    t.eq(done, nil, "the result")
    t.ok(type(why) == "string" and why:find(reason, 1, true), "the reason: " .. tostring(why))
    local saved = save_elsewhere(path)
    t.ok(saved:find("^false\t") and saved:find(reason, 1, true), "the save: " .. saved)
    t.eq(lfs.symlinkattributes(path, "mode"), mode, "left as it was")
    t.eq(entries(folder), "best.txt", "nothing left beside it")
  end)
end

t.case("a link to a device is replaced itself, the device left as it was", function()
  if windows then return end
  local folder = new_folder()
  if made("mknod \"$P\" c 1 5", folder .. "/zero") ~= 0 then
    print("  (skipped: no device can be made here)")
    return
  end
  t.sh("ln -s " .. quoted(folder .. "/zero") .. " " .. quoted(folder .. "/best.txt"))
  t.eq(kiv.replace_file(folder .. "/best.txt", "new"), true, "the result")
  t.eq(lfs.symlinkattributes(folder .. "/best.txt", "mode"), "file", "a file in its place")
  t.eq(lfs.symlinkattributes(folder .. "/zero", "mode"), "char device", "the device")
end)

-- A save killed midway leaves its new copy; the next start removes those of
-- the data folder that are over a minute old, and nothing else.
t.case("the settings' first read removes what killed saves left", function()
  local folder = new_folder()
  local old = os.time() - 120
  local files = {
    { "settings.txt.0123456789abcdef.tmp", old, false },
    { "house.json.fedcba9876543210.tmp", old, false },
    { "best_x.txt.00112233445566ff.tmp", os.time(), true }, -- a save under way now
    { "notes.txt.tmp", old, true },
    { "best_y.txt.0123456789ABCDEF.tmp", old, true },
    { "settings.txt.0123456789abcde.tmp", old, true },
    { "settings.txt", old, true },
  }
  for _, f in ipairs(files) do
    t.write_file(folder .. "/" .. f[1], "x")
    assert(lfs.touch(folder .. "/" .. f[1], f[2], f[2]))
  end
  local kept = {}
  for _, f in ipairs(files) do if f[3] then kept[#kept + 1] = f[1] end end
  if not windows then
    -- Not regular files: never removed.
    lfs.mkdir(folder .. "/old.txt.0123456789abcdef.tmp")
    t.sh("ln -s " .. quoted(folder .. "/notes.txt.tmp") .. " " .. quoted(folder .. "/l.txt.0123456789abcdef.tmp"))
    kept[#kept + 1] = "old.txt.0123456789abcdef.tmp"
    kept[#kept + 1] = "l.txt.0123456789abcdef.tmp"
  end
  kiv.load_settings(folder .. "/settings.txt")
  t.eq(entries(folder), t.sorted(kept), "what is left")
end)

t.done()
