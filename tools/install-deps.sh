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

TEST_PACKAGES="xvfb xdotool xclip x11-utils libgl1-mesa-dri openssl strace
pulseaudio pulseaudio-utils libsox-fmt-all makehrtf
speech-dispatcher speech-dispatcher-espeak-ng fonts-dejavu-core
clang-14 libfuzzer-14-dev
g++-mingw-w64-i686 wine wine32:i386"

# The Windows build (tools/windows/): the 32-bit mingw compilers, what the
# dependencies' own builds need (gcc-multilib for LuaJIT's host tools, indent
# for Allegro's generated sources), and 32-bit Wine to run the result, with
# the 32-bit X, GL and PulseAudio libraries its drivers load at run time.
WINDOWS_PACKAGES="g++-mingw-w64-i686 gcc-mingw-w64-i686 libz-mingw-w64-dev
gcc-multilib indent dpkg-dev autoconf automake libtool nasm zip unzip
wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libpulse0:i386
libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxxf86vm1:i386 libxinerama1:i386
libxcomposite1:i386 libxrender1:i386"

case "$1" in
  --test) WANTED="$BUILD_PACKAGES $TEST_PACKAGES" ;;
  --windows) WANTED="$WINDOWS_PACKAGES" ;;
  *) WANTED="$BUILD_PACKAGES" ;;
esac

SUDO=""
if [ "$(id -u)" != 0 ]; then
  SUDO="sudo"
fi

# The Windows dependencies are built from Debian's source packages: apt needs
# deb-src entries on the same mirror as the deb ones (trixie for the three
# sources whose bookworm files the mirror lacks), and i386 for 32-bit Wine.
if [ "$1" = --windows ]; then
  SOURCES=/etc/apt/sources.list.d/kiv-deb-src.sources
  if [ ! -f "$SOURCES" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
      "Suites: bookworm bookworm-updates trixie" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
      "Types: deb-src" "URIs: http://deb.debian.org/debian-security" \
      "Suites: bookworm-security" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
      $SUDO tee "$SOURCES" >/dev/null
    FORCE_UPDATE=1
  fi
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    FORCE_UPDATE=1
  fi
fi

MISSING=""
for p in $WANTED; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    MISSING="$MISSING $p"
  fi
done
if [ -z "$MISSING" ]; then
  [ -n "$FORCE_UPDATE" ] && $SUDO apt-get update -qq
  exit 0
fi

echo "Installing:$MISSING"
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit Windows tests: its 32-bit half is an i386 package.
case "$MISSING" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
esac
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $MISSING
