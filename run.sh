#!/bin/sh
# run.sh: installs what is missing, builds into build/ and starts the game
# from its staged game folder. Arguments are passed to the game.
set -e
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  echo "run.sh: no display (DISPLAY is not set): the game needs a graphical session for its window." >&2
  exit 1
fi
cd build
exec ./game "$@"
