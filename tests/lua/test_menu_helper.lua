-- Menus built from lists (kiv.create_menu) and folder listing.
local t = require("testlib")
local speech = require("speechlib")

local title = "kiv menu helper test"
t.ok(kiv.game_window(title, true), "window opened")
t.window(title)
local dir = os.getenv("KIV_TEST_DIR")

local function settled_texts() return table.concat(speech.settled_texts(), "|") end

local sorted = t.sorted

t.case("create_menu: empty texts keep their slot", function()
  local m = kiv.create_menu({ "one", "", "three" }, {})
  t.eq(m.items, 3, "three slots")
  speech.reset()
  t.keys_later(0.4, "Down Down Return")
  t.eq(m:run_extended("", "", 1, true), 3, "result")
  t.eq(settled_texts(), "one|three", "slot 2 has no text")
end)

t.case("create_menu: lists of different lengths", function()
  local sox = "sox -n -b 16 -r 44100 -c 1 '%s' synth 0.1 sine 500 2>&1"
  local blip = dir .. "/blip.wav"
  t.sh(string.format(sox, blip))
  local m = kiv.create_menu({ "a" }, { "", blip, "" })
  t.eq(m.items, 3, "the longer list decides")
  speech.reset()
  t.keys_later(0.4, "Down Down Down Return")
  t.eq(m:run_extended("", "", 1, true), 1, "result")
  t.eq(settled_texts(), "a|a", "only slot 1 has text")
  t.eq(kiv.create_menu({}, {}).items, 0, "two empty lists")
end)

t.case("a menu from create_menu outlives every script reference", function()
  local m = kiv.create_menu({ "kept" }, {})
  local weak = setmetatable({ m }, { __mode = "v" })
  m = nil
  collectgarbage()
  collectgarbage()
  local again = kiv.create_menu({ "x", "y" }, {})
  t.eq(again.items, 2, "a new menu works")
  if weak[1] then t.eq(weak[1].items, 1, "the old value still reaches a live menu") end
end)

t.case("get_dir_children", function()
  local root = dir .. "/listing"
  t.sh(string.format("mkdir -p '%s/sub one' '%s/sub2' && touch '%s/a.txt' '%s/b-c.ogg' '%s/noext'",
    root, root, root, root, root))
  t.eq(sorted(kiv.get_dir_children(root, 0)), "a.txt,b-c.ogg,noext,sub one,sub2", "everything")
  t.eq(sorted(kiv.get_dir_children(root, 1)), "a.txt,b-c.ogg,noext", "files")
  t.eq(sorted(kiv.get_dir_children(root, 2)), "sub one,sub2", "folders")
  t.eq(#kiv.get_dir_children(root, 3), 0, "any other value")
  t.eq(#kiv.get_dir_children(root, -1), 0, "a negative value")
  t.eq(#kiv.get_dir_children(root .. "/sub2", 0), 0, "an empty folder")
  t.eq(#kiv.get_dir_children(dir .. "/missing", 0), 0, "a missing folder")
  t.eq(#kiv.get_dir_children(root .. "/a.txt", 0), 0, "a file is no folder")
end)

t.case("get_dir_children lists in Windows' order: by name, case aside, then by bytes", function()
  local root = dir .. "/order"
  t.sh("mkdir -p '" .. root .. "'")
  -- Made in an order of their own, so that no folder yields them sorted by chance.
  local cases = {
    { { "b", "A", "c" }, "A,b,c" },
    { { "c", "_x", "B2", "a", "A", "b", "Bush-scratch.opus", "bush-rustle.opus" },
      "A,a,b,B2,bush-rustle.opus,Bush-scratch.opus,c,_x" },
  }
  for i, c in ipairs(cases) do
    local folder = root .. "/" .. i
    t.sh("mkdir -p '" .. folder .. "'")
    for _, name in ipairs(c[1]) do t.write_file(folder .. "/" .. name, "") end
    t.eq(table.concat(kiv.get_dir_children(folder, 1), ","), c[2], "files made as " .. table.concat(c[1], ","))
  end
end)

t.case("get_dir_children: a relative folder resolves against the current folder", function()
  t.sh("mkdir -p rel/inner && touch rel/x.wav")
  t.eq(sorted(kiv.get_dir_children("rel", 0)), "inner,x.wav", "relative")
  t.eq(sorted(kiv.get_dir_children("rel/", 1)), "x.wav", "with a trailing separator")
end)

t.done()
