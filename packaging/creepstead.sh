#!/bin/sh
# creepstead: starts the game from its own folder, where it finds its sounds,
# texts and mini-games, wherever this launcher is called from (also through
# the link on PATH).
here=$(dirname "$(readlink -f "$0")")
cd "$here" || exit 1
exec ./game "$@"
