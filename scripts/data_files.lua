-- data_files: small files in the user data folder, read with a size bound and
-- written so that a failed write never destroys the copy that is there.
local M = {}

-- The file's text; nil when there is none; nil and a reason when it is unusable.
function M.read(path, max_bytes)
  local mode = lfs.attributes(path, "mode")
  if mode == nil then return nil end
  if mode ~= "file" then return nil, "not a regular file" end
  local f = io.open(path, "rb")
  if f == nil then return nil end
  local size = f:seek("end")
  if size == nil or size > max_bytes then
    f:close()
    return nil, "larger than " .. max_bytes .. " bytes"
  end
  f:seek("set")
  local text = f:read("*a")
  f:close()
  if text == nil then return nil, "could not be read" end
  return text
end

-- Creates every missing folder of path (which ends with a separator).
local function make_folders(path)
  for position in path:gmatch("()[/\\]") do
    local prefix = path:sub(1, position - 1)
    if prefix ~= "" and not prefix:match("^%a:$") and lfs.attributes(prefix, "mode") == nil then
      lfs.mkdir(prefix)
    end
  end
end

-- Puts temporary in path's place. Windows renames nothing over an existing
-- file: there the old copy steps aside first, and comes back when the new one
-- cannot take its place.
local function replace(temporary, path)
  if os.rename(temporary, path) then return true end
  if lfs.attributes(path, "mode") ~= "file" then return false end
  local old = path .. ".old"
  os.remove(old)
  if not os.rename(path, old) then return false end
  if os.rename(temporary, path) then
    os.remove(old)
    return true
  end
  os.rename(old, path)
  return false
end

-- Written beside the old copy and renamed over it; true when it is in place.
function M.save(path, text)
  make_folders(path:match("^(.*[/\\])") or "")
  local temporary = path .. ".tmp"
  local f = io.open(temporary, "wb")
  if f == nil then return false end
  local written = f:write(text)
  local closed = f:close()
  if not (written and closed and replace(temporary, path)) then
    os.remove(temporary)
    return false
  end
  return true
end

return M
