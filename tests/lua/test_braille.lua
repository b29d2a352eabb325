-- The reader's braille with no display to take it (the harness's BRLAPI_HOST
-- names a port nothing listens on): nothing is shown, speech is as before.
-- With brltty's display, tests/process/test_braille.py.
local t = require("testlib")
local speech = require("speechlib")

local ffi = require("ffi")
pcall(ffi.cdef, "int usleep(unsigned int usec);")

local sr = kiv.screen_reader()

t.case("no display: has_braille is false and braille takes nothing", function()
  t.eq(sr.has_braille, false, "has_braille")
  t.eq(sr:braille("Nowhere to show"), false, "braille")
  t.eq(sr:braille(""), false, "braille of nothing")
end)

t.case("has_braille is read-only", function()
  t.raises(function() sr.has_braille = true end, "No writable member 'has_braille'")
end)

t.case("braille speaks nothing; speak_any speaks as before", function()
  t.ok(sr:speak_any("Spoken beside braille"), "speak_any")
  local texts = {}
  for _ = 1, 200 do
    texts = speech.texts()
    if texts[#texts] == "Spoken beside braille" then break end
    ffi.C.usleep(10000)
  end
  t.eq(texts[#texts], "Spoken beside braille", "the last text spoken")
  for _, text in ipairs(texts) do t.ok(text ~= "Nowhere to show", "braille's text is not spoken") end
end)

t.case("the Braille setting: on by default, off and on again", function()
  t.eq(kiv.get_setting("braille"), 1, "on by default")
  t.ok(kiv.set_setting("braille", 0), "off")
  t.eq(sr:braille("Off"), false, "braille while off")
  t.eq(sr.has_braille, false, "has_braille while off")
  t.ok(kiv.set_setting("braille", 1), "on")
  t.eq(sr:braille("On, but no display"), false, "braille with no display")
end)

t.done()
