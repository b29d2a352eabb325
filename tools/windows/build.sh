#!/bin/sh
# build.sh: builds the 32-bit Windows game folder, build-win32/ (game.exe and
# kiv-run.exe, their DLLs, sounds/, extras/ and the texts), and a zip of it a
# player unpacks and runs, build-win32-work/Creepstead-win32.zip. The
# libraries come from tools/windows/build-deps.sh (cached after the first run);
# the CMake tree is build-win32-work/. KIV_WIN32_PREFIX names another
# finished prefix instead.
set -eu
cd "$(dirname "$0")/../.."
ROOT="$PWD"
tools/install-deps.sh
tools/install-deps.sh --windows

PREFIX="${KIV_WIN32_PREFIX:-$(tools/windows/build-deps.sh)}"
WORKTREE="$ROOT/build-win32-work"
GAME="$ROOT/build-win32"
JOBS="$(nproc)"
[ "$JOBS" -gt 6 ] && JOBS=6

export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"
export PKG_CONFIG_PATH=""
# The window font lies in the game folder, which is the current folder when a
# player starts game.exe from it (a STRING: CMake would make a relative
# FILEPATH absolute).
cmake -S . -B "$WORKTREE" -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/windows/toolchain-i686-w64-mingw32.cmake" \
  -DKIV_WIN32_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
  -DLUAJIT_COMMAND="$PREFIX/host/bin/luajit" -DKIV_WINDOW_FONT:STRING=DejaVuSans.ttf >/dev/null
cmake --build "$WORKTREE" -j"$JOBS"

rm -rf "$GAME"
mkdir -p "$GAME"
cp "$WORKTREE/game.exe" "$WORKTREE/kiv-run.exe" "$GAME/"
cp -r "$WORKTREE/sounds" "$GAME/"
cp -r resources/extras "$GAME/"
find "$GAME/extras" -name .keep -delete
cp resources/README resources/credits.txt resources/manual.txt "$GAME/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$GAME/"
# LuaSocket's Lua half (its C half is linked in).
cp -r "$PREFIX/share/lua/." "$GAME/"
if [ -d "$PREFIX/share/espeak-ng-data" ]; then
  cp -r "$PREFIX/share/espeak-ng-data" "$GAME/"
fi

# Every DLL the executables import, and theirs in turn, from the built
# libraries and the compiler's runtime; the rest are Windows' own.
DLL_DIRS="$PREFIX/bin $PREFIX/lib /usr/i686-w64-mingw32/lib /usr/lib/gcc/i686-w64-mingw32/12-posix"
find_dll() {
  for d in $DLL_DIRS; do
    found="$(find "$d" -maxdepth 1 -iname "$1" 2>/dev/null | head -1)"
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}
PENDING="$GAME/game.exe $GAME/kiv-run.exe"
# FFmpeg is opened by the 3D sounds' decoder at its first use, not imported.
for lib in avformat avcodec avutil swresample; do
  for src in "$PREFIX"/bin/$lib-*.dll; do
    [ -e "$src" ] || continue
    cp "$src" "$GAME/"
    PENDING="$PENDING $GAME/$(basename "$src")"
  done
done
while [ -n "$PENDING" ]; do
  NEXT=""
  for f in $PENDING; do
    for dll in $(i686-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      [ -e "$GAME/$dll" ] && continue
      src="$(find_dll "$dll")"
      [ -n "$src" ] || continue
      cp "$src" "$GAME/$dll"
      NEXT="$NEXT $GAME/$dll"
    done
  done
  PENDING="$NEXT"
done
i686-w64-mingw32-strip "$GAME"/*.exe "$GAME"/*.dll

rm -f "$WORKTREE/Creepstead-win32.zip"
(cd "$ROOT" && rm -rf "$WORKTREE/zip" && mkdir -p "$WORKTREE/zip" && cp -r "$GAME" "$WORKTREE/zip/Creepstead" &&
  cd "$WORKTREE/zip" && zip -qr -X "$WORKTREE/Creepstead-win32.zip" Creepstead && rm -rf "$WORKTREE/zip")
echo "Windows game folder: $GAME"
echo "Zip for players: $WORKTREE/Creepstead-win32.zip"
