-- house_catalogue: the house description, from the built-in default, the saved
-- copy in the user data folder and the game-info server, in that order of
-- strength; whatever wins is saved again. Sets default_house and house.
local deployment = require("deployment")
local data_files = require("data_files")
local house_download = require("house_download")

local M = {}

-- Bounds on what a saved or downloaded description may hold, so that a bad
-- document can neither stall the start nor flood memory, menus or speech.
-- The whole download: name lookup, connection, TLS, redirects and body.
local download_seconds = 5
-- The document is decoded twice at a start (saved copy and download) and
-- saved again: half a megabyte is a house of some 80,000 games, which
-- takes a few tenths of a second; a real house is a few kilobytes.
local max_document_bytes = 512 * 1024
local max_rooms = 1000
local max_games_per_room = 1000
local max_text_bytes = 1024
-- A house is three levels deep; what is nested much deeper is no house, and
-- the JSON library's recursion must never meet it.
local max_depth = 32

local function built_in_house()
  return {
    { name = "porch", sound = "sounds/walk_on_porch.opus", games = { "moth_parade" } },
    { name = "back yard", sound = "sounds/walk_in_backyard.opus", games = { "lantern_sprint" } },
    { name = "celler", sound = "sounds/walk_into_celler.opus", games = { "crypt_breakout" } },
  }
end

-- Text from outside (an address, a server's or decoder's words) as it may
-- stand in a log line: control characters become \xNN, so it never starts a
-- line of its own.
local function quoted(text)
  return (tostring(text):gsub("%c", function(c) return string.format("\\x%02x", c:byte()) end))
end

-- "--NAME=VALUE" on the command line overrides a built-in address for one run.
local function command_line_value(name, default)
  local prefix = "--" .. name .. "="
  local value = default
  for _, a in ipairs(kiv.arg) do
    if a:sub(1, #prefix) == prefix then value = a:sub(#prefix + 1) end
  end
  return value
end

function M.house_info_address()
  return command_line_value("house-url", deployment.house_info_address)
end

-- The store page is a web page: any other address (a file, a program, a
-- script, an option for the opener) is logged and never opened, so "" then.
function M.store_page_address()
  local address = command_line_value("store-url", deployment.store_page_address)
  if address:match("^[Hh][Tt][Tt][Pp][Ss]?://[^%s%c]+$") then return address end
  kiv.log("The store page address " .. quoted(address) .. " is not an http:// or https:// address.\n")
  return ""
end

-- ---- checking a decoded document --------------------------------------------

-- What JSON made a decoded value: "array", "object" or nil (json.null too).
local function json_type(v)
  local mt = type(v) == "table" and getmetatable(v)
  return mt and mt.__jsontype or nil
end

local function is_array(v, limit)
  if json_type(v) ~= "array" then return false end
  local n = 0
  for k in pairs(v) do
    n = n + 1
    if type(k) ~= "number" or n > limit then return false end
  end
  return n == #v
end

local function short_text(v)
  return type(v) == "string" and #v <= max_text_bytes
end

-- A game identifier names a file in extras and a folder in sounds: nothing
-- that could reach outside them.
local function safe_identifier(id)
  return short_text(id) and id ~= "" and id:sub(1, 1) ~= "." and not id:find("[/\\%z]") and not id:find("..", 1, true)
end

-- nil for a usable house, else what is wrong with it.
local function house_problem(doc)
  if not is_array(doc, max_rooms) then
    return "not a list of at most " .. max_rooms .. " rooms"
  end
  for i, room in ipairs(doc) do
    if json_type(room) ~= "object" then return "room " .. i .. " is not an object" end
    if not short_text(room.name) then return "room " .. i .. " has no name text" end
    if not short_text(room.sound) then return "room " .. i .. " has no sound file name" end
    if not is_array(room.games, max_games_per_room) then return "room " .. i .. " has no list of games" end
    for j, id in ipairs(room.games) do
      if not safe_identifier(id) then return "game " .. j .. " of room " .. i .. " is not a usable identifier" end
    end
  end
  return nil
end

-- True when arrays and objects in text nest deeper than limit. Strings are
-- passed over whole, so brackets inside them do not count.
local function nested_deeper(text, limit)
  local depth, i = 0, 1
  while true do
    local at, _, c = text:find('([%[%]{}"])', i)
    if at == nil then return false end
    i = at + 1
    if c == '"' then
      while true do
        local q = text:find('["\\]', i)
        if q == nil then return false end
        if text:byte(q) == 92 then
          i = q + 2
        else
          i = q + 1
          break
        end
      end
    elseif c == "[" or c == "{" then
      depth = depth + 1
      if depth > limit then return true end
    else
      depth = depth - 1
    end
  end
end

-- The decoded house, or nil and the reason.
local function decode_house(text)
  if nested_deeper(text, max_depth) then return nil, "nested deeper than " .. max_depth .. " levels" end
  -- null as json.null, never nil: a nil leaves a hole in a list, and one at
  -- its end would drop a bad last room or game unseen.
  local ok, value, _, message = pcall(json.decode, text, 1, json.null)
  if not ok then return nil, tostring(value) end
  if message then return nil, tostring(message) end
  local problem = house_problem(value)
  if problem then return nil, problem end
  return value
end

-- ---- the saved copy ---------------------------------------------------------

local function cache_path()
  return kiv.get_data_path("VKT Solutions", "Creepstead") .. "house.json"
end

local function read_saved(path)
  return data_files.read(path, max_document_bytes)
end

local save = data_files.save

-- ---- the game-info server ---------------------------------------------------

local function download(address)
  return house_download.fetch(address, {
    seconds = download_seconds,
    body_bytes = max_document_bytes,
    -- OpenSSL's SSL_CERT_FILE names another bundle, as for other programs.
    certificate_authorities = os.getenv("SSL_CERT_FILE") or deployment.certificate_authorities,
  })
end

-- ---- loading ----------------------------------------------------------------

function M.load()
  default_house = built_in_house()
  local path = cache_path()

  local saved, unreadable = read_saved(path)
  if saved then
    local decoded, err = decode_house(saved)
    if decoded then
      default_house = decoded
    else
      kiv.log("Error reading saved house file! " .. quoted(err) .. "\n")
    end
  elseif unreadable then
    kiv.log("Error reading saved house file! " .. quoted(unreadable) .. "\n")
  end

  local address = M.house_info_address()
  local body, err
  -- A build without a game-info server has nothing to download: one line
  -- says so, and no attempt that can only fail adds a second.
  if address == deployment.house_info_address and deployment.house_info_is_placeholder then
    kiv.log("No game-info server in this build: " .. quoted(address) .. " is a placeholder.\n")
  else
    body, err = download(address)
    if body == nil then kiv.log("Error in downloading house info " .. quoted(err) .. "!\n") end
  end
  if body ~= nil then
    local decoded, problem = decode_house(body)
    if decoded then
      default_house = decoded
    else
      kiv.log("Error reading new house file! " .. quoted(problem) .. "\n")
    end
  end

  house = default_house
  local encoded, text = pcall(json.encode, house, {})
  if not (encoded and save(path, text)) then kiv.log("Could not write house file!\n") end
end

return M
