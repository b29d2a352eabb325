-- data_files.save puts a new copy in place of the old one, also where
-- renaming over an existing file fails (as it does on Windows), and a save
-- that cannot finish leaves the old copy as it was.
local t = require("testlib")
lfs = require("lfs")
local data_files = require("data_files")

local dir = os.getenv("KIV_TEST_DIR") .. "/data_files"
lfs.mkdir(dir)
local real_rename = os.rename

-- Renaming as the platform does, or as Windows does: never over an existing
-- file. `refused` names renames that fail anyway, as "from>to" (the file
-- names only), for a file held open by another program.
local function renamer(windows, refused)
  return function(from, to)
    local key = from:match("[^/]*$") .. ">" .. to:match("[^/]*$")
    if refused[key] then return nil, "refused" end
    if windows and lfs.attributes(to, "mode") ~= nil then return nil, to .. ": File exists" end
    return real_rename(from, to)
  end
end

local function entries()
  local names = {}
  for name in lfs.dir(dir) do
    if name ~= "." and name ~= ".." then names[#names + 1] = name end
  end
  return t.sorted(names)
end

-- (what, Windows renaming, what is there before, renames refused,
--  result, the file's text after, what the folder holds after)
local cases = {
  { "a first save", false, nil, {}, true, "new", "best.txt" },
  { "a save over an old copy", false, "old", {}, true, "new", "best.txt" },
  { "a first save, renaming as Windows does", true, nil, {}, true, "new", "best.txt" },
  { "a save over an old copy, renaming as Windows does", true, "old", {}, true, "new", "best.txt" },
  { "the new copy cannot take the old one's place: the old one comes back", true, "old",
    { ["best.txt.tmp>best.txt"] = true }, false, "old", "best.txt" },
  { "the old copy cannot step aside: it stays as it was", true, "old",
    { ["best.txt>best.txt.old"] = true }, false, "old", "best.txt" },
  { "a stale copy from an interrupted save is replaced", true, "old",
    {}, true, "new", "best.txt", "best.txt.old" },
}

for _, c in ipairs(cases) do
  local what, windows, before, refused, want, want_text, want_entries, stale = unpack(c)
  t.case(what, function()
    local path = dir .. "/best.txt"
    for name in lfs.dir(dir) do
      if name ~= "." and name ~= ".." then os.remove(dir .. "/" .. name) end
    end
    if before then t.write_file(path, before) end
    if stale then t.write_file(dir .. "/" .. stale, "stale") end
    os.rename = renamer(windows, refused)
    local ok, result = pcall(data_files.save, path, "new")
    os.rename = real_rename
    t.ok(ok, tostring(result))
    t.eq(result, want, "result")
    t.eq(t.read_file(path), want_text, "the file")
    t.eq(entries(), want_entries, "the folder")
  end)
end

t.case("a folder in the file's place is left alone", function()
  local path = dir .. "/folder"
  lfs.mkdir(path)
  os.rename = renamer(true, {})
  local ok, result = pcall(data_files.save, path, "new")
  os.rename = real_rename
  t.ok(ok, tostring(result))
  t.eq(result, false, "result")
  t.eq(lfs.attributes(path, "mode"), "directory", "the folder")
  t.eq(lfs.attributes(path .. ".tmp", "mode"), nil, "no temporary left")
end)

t.done()
