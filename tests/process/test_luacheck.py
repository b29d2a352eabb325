#!/usr/bin/env python3
"""luacheck, the author's first check. The command of docs/authoring.md, run
as written from the top of the repository, finds the game's Lua clean. Small
mini-games in a private folder, checked with the repository's .luacheckrc,
are told each fault with its line, and nothing else: a misspelt global, a
library function or front-end value replaced, a name kiv does not have. The
engine's namespace as .luacheckrc lists it is the one kiv-run registers."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from enginerun import Cases, build_dir

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GUIDE = os.path.join(ROOT, "docs", "authoring.md")
CONFIG = os.path.join(ROOT, ".luacheckrc")
COLOUR = re.compile(r"\x1b\[[0-9;]*m")

cases = Cases()
luacheck = shutil.which("luacheck")
if luacheck is None:
    cases.check(False, "luacheck is installed", "tools/install-deps.sh --test installs Debian's lua-check")
    sys.exit(cases.finish())


def run(argv, cwd):
    ran = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    return ran.returncode, COLOUR.sub("", ran.stdout + ran.stderr)


# ---- the guide's command over the repository --------------------------------

with open(GUIDE, encoding="utf-8") as f:
    commands = [line.strip() for line in f if line.startswith("luacheck ")]
cases.eq(commands, ["luacheck scripts resources/extras templates"], "the guide shows one luacheck command")
if commands:
    status, out = run(commands[0].split(), ROOT)
    checked = re.findall(r"^Checking (\S+)", out, re.M)
    cases.check(status == 0 and re.search(r"^Total: 0 warnings / 0 errors in \d+ files$", out, re.M),
                "the game's Lua is clean", "status %s:\n%s" % (status, out[-4000:]))
    modules = sorted(["scripts/" + n for n in os.listdir(os.path.join(ROOT, "scripts")) if n.endswith(".lua")]
                     + ["resources/extras/" + n for n in os.listdir(os.path.join(ROOT, "resources", "extras"))
                        if not n.startswith(".")] + ["templates/minigame/chime_hunt", "templates/minigame3d/beacon_walk"])
    cases.eq(sorted(checked), modules, "every module is checked, recipes and tests are not")

# ---- faults in a mini-game ----------------------------------------------------

# A mini-game on the shared library and the kit; {fault} stands for the lines
# of a case. Clean as it is: every global it uses is the library's.
GAME = """local kit = require("mini_game_kit")
local keys = kiv.keys

function run_game_fixture_game(seed)
  if seed then math.randomseed(seed) end
  local game = kit.game({ id = "fixture_game", title = "Fixture game" })
  pool = kiv.sound_pool(8)
  move_timer = kiv.timer(0.15)
  x, y, max_x, max_y, prev_x, prev_y, moved = 1, 1, 5, 1, 1, 1, false
  local length = 3
  music.gain = -10
{fault}
  while game:poll(0.01) do
    game:walk("edge.opus")
    if game:pressed(keys.KEY_SPACE) then announce(format_time(game:now())) end
  end
  return game:finish("won", nil, length)
end
"""

# (what, the lines of the fault, the warnings expected: (text of the line, code, name))
FAULTS = [
    ("none", "", []),
    ("misspelt globals", '  anounce_kept("x")\n  for _ = 1, lenght do announce("step") end',
     [('anounce_kept("x")', "W113", "anounce_kept"), ("lenght", "W113", "lenght")]),
    ("the library's function and a front-end value replaced", "  announce = print\n  music = nil",
     [("announce = print", "W121", "announce"), ("music = nil", "W121", "music")]),
    ("names kiv does not have", "  kiv.reset(1)\n  if game:pressed(kiv.keys.KEY_ESCAP) then return end",
     [("kiv.reset", "W143", "reset"), ("KEY_ESCAP", "W143", "keys.KEY_ESCAP")]),
    ("a global of the game's own", "  score = 0", [("score = 0", "W111", "score")]),
]
# The first name quoted is the one at fault ("field 'reset' of global 'kiv'").
WARNING = re.compile(r"^resources/extras/fixture_game:(\d+):\d+: \((W\d+)\) [^'\n]*'([^'\n]+)'", re.M)

scratch = tempfile.mkdtemp(prefix="kiv-luacheck-")
try:
    extras = os.path.join(scratch, "resources", "extras")
    os.makedirs(extras)
    for what, fault, expected in FAULTS:
        text = GAME.replace("{fault}\n", fault + "\n" if fault else "")
        with open(os.path.join(extras, "fixture_game"), "w") as f:
            f.write(text)
        lines = text.splitlines()
        want = sorted((next(i for i, l in enumerate(lines, 1) if needle in l), code, name)
                      for needle, code, name in expected)
        # The config named outright is anchored at the current folder: its
        # patterns meet the fixture as they meet the repository's games.
        status, out = run([luacheck, "--config", CONFIG, "--codes", "--formatter", "plain",
                           "resources/extras/fixture_game"], scratch)
        got = sorted((int(line), code, name) for line, code, name in WARNING.findall(out))
        cases.eq(got, want, "a mini-game with %s: its warnings and lines" % what)
        cases.eq(status, 1 if want else 0, "a mini-game with %s: luacheck's status" % what)
finally:
    shutil.rmtree(scratch)

# ---- the namespace --------------------------------------------------------------

# kiv-run reads .luacheckrc in a table of its own and lists what kiv has
# that the config lacks and what it lists that kiv lacks.
COMPARE = r"""
local files = setmetatable({}, { __index = function(t, k) t[k] = {} return t[k] end })
local env = setmetatable({ files = files }, { __index = _G })
local chunk = assert(loadfile(os.getenv("KIV_LUACHECKRC")))
setfenv(chunk, env)
chunk()
local fields = env.read_globals.kiv.fields
local function getters(v)
  local mt = debug.getmetatable(v)
  local k = 1
  while true do
    local n, up = debug.getupvalue(mt.__index, k)
    if n == nil then return {} end
    if n == "getters" then return up end
    k = k + 1
  end
end
local registered, keys = {}, {}
for name in pairs(kiv) do registered[name] = true end
for name in pairs(getters(kiv)) do registered[name] = true end
for name in pairs(getters(kiv.keys)) do keys[name] = true end
local function differ(label, reg, listed)
  local out = {}
  for name in pairs(reg) do if not listed[name] then out[#out + 1] = label .. " unlisted " .. name end end
  for name in pairs(listed) do if not reg[name] then out[#out + 1] = label .. " unknown " .. name end end
  table.sort(out)
  for _, line in ipairs(out) do print(line) end
end
differ("kiv", registered, fields)
differ("keys", keys, fields.keys.fields)
print("compared")
"""

folder = tempfile.mkdtemp(prefix="kiv-luacheck-names-")
try:
    script = os.path.join(folder, "compare.lua")
    with open(script, "w") as f:
        f.write(COMPARE)
    env = dict(os.environ, KIV_LUACHECKRC=CONFIG)
    ran = subprocess.run([os.path.join(build_dir(), "kiv-run"), script], cwd=folder, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    lines = ran.stdout.splitlines()
    cases.check(ran.returncode == 0 and lines[-1:] == ["compared"], "kiv-run compared the names",
                ran.stdout + ran.stderr)
    cases.eq(lines[:-1], [], ".luacheckrc lists kiv's names and keys as registered")
finally:
    shutil.rmtree(folder)

sys.exit(cases.finish())
