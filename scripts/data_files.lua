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

-- Written whole beside the old copy and renamed over it, never through a link
-- or into a pipe, so that a reader (another copy of the game among them) sees
-- the old text or the new one; true when it is in place, else false and why.
function M.save(path, text)
  if type(text) ~= "string" then error("the text to save must be a string, not " .. type(text), 2) end
  make_folders(path:match("^(.*[/\\])") or "")
  local done, why = kiv.replace_file(path, text)
  if not done then return false, why end
  return true
end

return M
