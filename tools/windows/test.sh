#!/bin/sh
# test.sh [BUILD_WIN32]: the Windows suite under Wine, on the harness's private
# desktop. Runs every tests/windows/test_*.py with the game folder (default
# build-win32/, from tools/windows/build.sh) as its argument, then the Linux
# Lua tests listed below through kiv-run.exe. One 32-bit Wine prefix serves
# the whole run. Exits non-zero when any test failed.
set -u
cd "$(dirname "$0")/../.."
GAME="$(cd "${1:-build-win32}" && pwd)"

# The Lua tests that run unchanged under Wine. Left out: those reading the
# speech server's transcript (the Windows back-ends do not speak to it), and
# those whose expectations are Linux's own (program names, "/" paths, "\n"
# line ends in errors.log, usleep, pointer warping), which the Windows tests
# cover in Windows' form.
LUA_TESTS="test_keyboard test_sound test_sound_output test_sound_pool test_sound_pool_output
test_sound3d test_sound3d_output test_sound_pool3d test_menu_draw test_namespace_reference test_bad_input"

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine-XXXXXX")"
trap 'WINEPREFIX="$RUN_DIR/prefix" wineserver -k 2>/dev/null; rm -rf "$RUN_DIR"' EXIT
export KIV_WINEPREFIX="$RUN_DIR/prefix"
echo "== creating the Wine prefix"
python3 tests/windows/winrun.py prefix "$KIV_WINEPREFIX" || { echo "no Wine prefix"; exit 1; }

FAILED=""
for t in tests/windows/test_*.py; do
  echo "== $t"
  python3 "$t" "$GAME" || FAILED="$FAILED $t"
done
for name in $LUA_TESTS; do
  echo "== tests/lua/$name.lua under Wine"
  python3 tests/windows/winrun.py lua "$GAME" "tests/lua/$name.lua" || FAILED="$FAILED $name.lua"
done

if [ -n "$FAILED" ]; then
  echo "Windows suite FAILED:$FAILED"
  exit 1
fi
echo "Windows suite passed"
