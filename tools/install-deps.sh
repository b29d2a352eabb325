#!/bin/sh
# install-deps.sh: installs the Debian packages the build and the tests need.
# Idempotent: apt-get runs only when something is missing. The game's sounds are
# made at build time (tools/sounds/) from the sound data packages listed here.
set -e

BUILD_PACKAGES="cmake g++ make pkg-config python3
liballegro5-dev liballegro-audio5-dev liballegro-acodec5-dev liballegro-ttf5-dev
libluajit-5.1-dev luajit lua-socket lua-sec lua-filesystem lua-dkjson
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
libopenal-dev libspeechd-dev libespeak-ng-dev libpulse-dev libx11-dev
ffmpeg sox minetest-data sound-theme-freedesktop fonts-dejavu-core"

TEST_PACKAGES="xvfb xdotool xclip x11-utils libgl1-mesa-dri openssl
pulseaudio pulseaudio-utils libsox-fmt-all makehrtf
speech-dispatcher speech-dispatcher-espeak-ng fonts-dejavu-core
clang-14 libfuzzer-14-dev
g++-mingw-w64-i686 wine wine32:i386"

case "$1" in
  --test) WANTED="$BUILD_PACKAGES $TEST_PACKAGES" ;;
  *) WANTED="$BUILD_PACKAGES" ;;
esac

MISSING=""
for p in $WANTED; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    MISSING="$MISSING $p"
  fi
done
[ -z "$MISSING" ] && exit 0

echo "Installing:$MISSING"
SUDO=""
if [ "$(id -u)" != 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit Windows tests: its 32-bit half is an i386 package.
case "$MISSING" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
esac
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $MISSING
