#!/bin/sh
# install-deps.sh: installs the Debian packages the build and the tests need.
# Idempotent: apt-get runs only when something is missing. The game's sounds are
# made at build time (tools/sounds/) from the sound data packages listed here.
set -e

BUILD_PACKAGES="cmake g++ make pkg-config python3
liballegro5-dev liballegro-audio5-dev liballegro-acodec5-dev liballegro-ttf5-dev
libluajit-5.1-dev luajit lua-socket lua-sec lua-filesystem lua-dkjson
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
libopenal-dev libspeechd-dev libespeak-ng-dev libpulse-dev libx11-dev libbrlapi-dev
ffmpeg sox minetest-data sound-theme-freedesktop fonts-dejavu-core"

TEST_PACKAGES="xvfb xdotool xclip x11-utils libgl1-mesa-dri openssl strace
pulseaudio pulseaudio-utils libsox-fmt-all makehrtf
speech-dispatcher speech-dispatcher-espeak-ng fonts-dejavu-core
brltty
clang-14 libfuzzer-14-dev
lua-check
g++-mingw-w64-i686 wine wine32:i386"

# The Windows build (tools/windows/): the 32-bit mingw compilers, what the
# dependencies' own builds need (gcc-multilib for LuaJIT's host tools, indent
# for Allegro's generated sources), and 32-bit Wine to run the result, with
# the 32-bit X, GL and PulseAudio libraries its drivers load at run time.
WINDOWS_PACKAGES="g++-mingw-w64-i686 gcc-mingw-w64-i686 libz-mingw-w64-dev
gcc-multilib indent dpkg-dev autoconf automake libtool nasm zip unzip mingw-w64-tools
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

# Another apt may hold its locks (on a fresh machine, the automatic updates):
# wait for it rather than fail at once. apt-get install waits for dpkg's
# locks itself (DPkg::Lock::Timeout); apt 2.6 has no such wait for the lists
# lock of apt-get update, nor for the downloads' lock, so those are watched
# here with util-linux's lslocks. 600 s: a fresh machine's first automatic
# upgrade takes minutes; an apt holding its lock longer is stuck, and apt's
# own error then says which lock.
APT_LOCK_WAIT=600
APT_LOCKS="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock"
apt_lock_held() {
  held=$($SUDO lslocks -n -o PATH 2>/dev/null) || return 1
  for lock in $APT_LOCKS; do
    printf '%s\n' "$held" | grep -qxF "$lock" && return 0
  done
  return 1
}
apt_get() {
  waited=0
  if apt_lock_held; then
    echo "Another package manager is running: waiting up to $APT_LOCK_WAIT s for it to finish."
    while apt_lock_held && [ "$waited" -lt "$APT_LOCK_WAIT" ]; do
      sleep 1
      waited=$((waited + 1))
    done
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout="$((APT_LOCK_WAIT - waited))" "$@"
}

MISSING=""
for p in $WANTED; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    MISSING="$MISSING $p"
  fi
done
if [ -z "$MISSING" ]; then
  [ -n "$FORCE_UPDATE" ] && apt_get update -qq
  exit 0
fi

echo "Installing:$MISSING"
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit Windows tests: its 32-bit half is an i386 package.
case "$MISSING" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
esac
apt_get update -qq
# shellcheck disable=SC2086
apt_get install -y -qq --no-install-recommends $MISSING
