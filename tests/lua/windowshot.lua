-- windowshot.lua: the game window captured with ffmpeg's x11grab, and what
-- colours its rows hold, for the tests of what is drawn.
--
--   local shot = require("windowshot")
--   local cmd, path = shot.command(wid, dir) -- run it (t.later) while drawn
--   local rows, xs = shot.colour_rows(path)  -- rows[y].yellow/.grey/.white
local t = require("testlib")

local shot = { W = 640, H = 480 }
local seq = 0

-- A command that captures the window into a raw RGB file, and that file.
function shot.command(wid, dir)
  seq = seq + 1
  local path = string.format("%s/shot%d.rgb", dir, seq)
  return string.format("ffmpeg -loglevel error -f x11grab -draw_mouse 0 -window_id %s -i \"$DISPLAY\" " ..
    "-frames:v 1 -f rawvideo -pix_fmt rgb24 -y '%s'", wid, path), path
end

-- Per row: how many yellow, grey (128) and white pixels; and the columns the
-- yellow and white pixels span.
function shot.colour_rows(path)
  local W, H = shot.W, shot.H
  local f = assert(io.open(path, "rb"), "no capture at " .. path)
  local data = f:read("*a")
  f:close()
  t.eq(#data, W * H * 3, "capture size")
  local rows = {}
  local xs = { min = W, max = -1, white_min = W, white_max = -1 }
  for y = 0, H - 1 do
    local yellow, grey, white = 0, 0, 0
    local base = y * W * 3
    for x = 0, W - 1 do
      local r, g, b = data:byte(base + x * 3 + 1, base + x * 3 + 3)
      if r > 240 and g > 240 and b < 30 then
        yellow = yellow + 1
        if x < xs.min then xs.min = x end
        if x > xs.max then xs.max = x end
      elseif r > 240 and g > 240 and b > 240 then
        white = white + 1
        if x < xs.white_min then xs.white_min = x end
        if x > xs.white_max then xs.white_max = x end
      elseif math.abs(r - 128) <= 3 and math.abs(g - 128) <= 3 and math.abs(b - 128) <= 3 then
        grey = grey + 1
      end
    end
    rows[y] = { yellow = yellow, grey = grey, white = white }
  end
  return rows, xs
end

function shot.count(rows, from, to, what)
  local n = 0
  for y = from, to - 1 do n = n + rows[y][what] end
  return n
end

return shot
