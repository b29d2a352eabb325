#!/bin/sh
# build-deps.sh: cross-builds the game's libraries for 32-bit Windows from
# Debian's source packages, into a cache outside the work tree keyed on this
# script's and the toolchain file's contents. A second run with the same
# script finds the finished prefix and builds nothing. Prints the prefix.
#
#   tools/windows/build-deps.sh          build (or find) and print the prefix
#   KIV_WIN32_CACHE=dir                  the cache (default ~/.cache/kiv-win32)
#   KIV_WIN32_JOBS=n                     parallel jobs (default: all cores, at most 6)
set -eu

HERE="$(cd "$(dirname "$0")" && pwd)"
TOOLCHAIN="$HERE/toolchain-i686-w64-mingw32.cmake"
CACHE="${KIV_WIN32_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv-win32}"
KEY="$(cat "$0" "$TOOLCHAIN" | sha256sum | cut -c1-16)"
PREFIX="$CACHE/$KEY"
JOBS="${KIV_WIN32_JOBS:-$(nproc)}"
[ "$JOBS" -gt 6 ] && JOBS=6

HOST=i686-w64-mingw32
export CC="$HOST-gcc-posix" CXX="$HOST-g++-posix"
export AR="$HOST-ar" RANLIB="$HOST-ranlib" STRIP="$HOST-strip" WINDRES="$HOST-windres" RC="$HOST-windres"
# Debian's hardening defaults stay off: mingw has no __stack_chk_guard to give
# the checks' link tests, and _FORTIFY_SOURCE wants libssp.
export CFLAGS="-O2" CXXFLAGS="-O2" CPPFLAGS="" LDFLAGS=""

# Each source: package=version for apt-get source, then the file it must leave
# and that file's SHA-256. allegro5, openal-soft and espeak-ng come from trixie:
# the mirror lacks bookworm's files.
SOURCES="
luajit=2.1.0~beta3+git20220320+dfsg-4.1+deb12u1 luajit_2.1.0~beta3+git20220320+dfsg.orig.tar.gz b4d18d2c5e663682bc7f473797e3ceaca8193e112824a5bdfa3e468d98618678
libogg=1.3.5-3 libogg_1.3.5.orig.tar.xz c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705
libvorbis=1.3.7-1 libvorbis_1.3.7.orig.tar.gz 0e982409a9c3fc82ee06e08205b1355e5c6aa4c36bca58146ef399621b0ce5ab
opus=1.3.1-3 opus_1.3.1.orig.tar.gz 65b58e1e25b2a114157014736a3d9dfeaad8d41be1c8179866f144a2fb44ff9d
opusfile=0.12-4 opusfile_0.12.orig.tar.gz 118d8601c12dd6a44f52423e68ca9083cc9f2bfe72da7a8c1acb22a80ae3550b
flac=1.4.2+ds-2 flac_1.4.2+ds.orig.tar.xz 47274ac8fcb1f0e6caa91d29f943925d7a40c0a3f6357c3275773bdb1ee46638
freetype=2.12.1+dfsg-5+deb12u4 freetype_2.12.1+dfsg.orig.tar.xz 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1
openal-soft=1:1.24.2-1 openal-soft_1.24.2.orig.tar.gz 7efd383d70508587fbc146e4c508771a2235a5fc8ae05bf6fe721c20a348bd7c
allegro5=2:5.2.10.1+dfsg-1 allegro5_5.2.10.1+dfsg.orig.tar.gz ae6840861ad56a364076cae2a061efa107efb94190006abe37de8d550df2653e
ffmpeg=7:5.1.9-0+deb12u1 ffmpeg_5.1.9.orig.tar.xz d9b593bb2ba93d4b50f74177e0cdcd41747e708596367deed0c30348a71dd176
lua-filesystem=1.8.0-3 lua-filesystem_1.8.0.orig.tar.gz a1b7cf748ef2cdb6d75ebaa82a9c91b383fabc541b96febb1f9de98f06b8c188
luasocket=3.1.0-1 luasocket_3.1.0.orig.tar.gz 35a6819789b51d94a52e6cee12f07cb17cf02927438d76c31231db06bbf31f0b
espeak-ng=1.52.0+dfsg-5 espeak-ng_1.52.0+dfsg.orig.tar.gz d2a886bae3547a15c52801cb37e415230834a7ee7f9a57352b98d60454d97cea
"

if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

mkdir -p "$CACHE/sources"
# One builder at a time per cache; a second waits and then finds the prefix.
exec 9>"$CACHE/lock-$KEY"
flock 9
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

log() { echo "build-deps: $*" >&2; }

fetch_sources() {
  echo "$SOURCES" | while read -r spec file sum; do
    [ -n "$spec" ] || continue
    target="$CACHE/sources/$file"
    if [ ! -f "$target" ] || ! echo "$sum  $target" | sha256sum -c --status; then
      log "fetching $spec"
      rm -f "$target"
      # apt exits 100 when a .dsc is missing on the mirror but keeps the
      # tarball; the checksum below is what decides.
      (cd "$CACHE/sources" && apt-get source --download-only -qq "$spec" >/dev/null 2>&1) || true
    fi
    if ! echo "$sum  $target" | sha256sum -c --status; then
      log "$file is missing or its checksum differs; is deb-src set up (tools/install-deps.sh --windows)?"
      exit 1
    fi
  done
}

# unpack FILE DIR: the tarball's contents in $WORK/DIR, its top folder dropped.
unpack() {
  rm -rf "${WORK:?}/$2"
  mkdir -p "$WORK/$2"
  tar xf "$CACHE/sources/$1" -C "$WORK/$2"
  top="$(ls -A "$WORK/$2")"
  if [ "$(echo "$top" | wc -l)" = 1 ] && [ -d "$WORK/$2/$top" ]; then
    mv "$WORK/$2/$top" "$WORK/$2.tmp" && rmdir "$WORK/$2" && mv "$WORK/$2.tmp" "$WORK/$2"
  fi
}

source_file() { echo "$SOURCES" | awk -v p="$1" 'index($1, p "=") == 1 { print $2 }'; }

cmake_build() { # dir, then options
  dir="$1"
  shift
  cmake -S "$WORK/$dir" -B "$WORK/$dir/_build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DKIV_WIN32_PREFIX="$STAGE" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$STAGE" \
    -DCMAKE_PREFIX_PATH="$STAGE" -DBUILD_SHARED_LIBS=ON "$@" >"$WORK/$dir.log" 2>&1 ||
    { tail -40 "$WORK/$dir.log" >&2; exit 1; }
  cmake --build "$WORK/$dir/_build" -j"$JOBS" >>"$WORK/$dir.log" 2>&1 ||
    { tail -40 "$WORK/$dir.log" >&2; exit 1; }
  cmake --install "$WORK/$dir/_build" >>"$WORK/$dir.log" 2>&1
}

autotools_build() { # dir, then configure options
  dir="$1"
  shift
  (cd "$WORK/$dir" && ./configure --host="$HOST" --prefix="$STAGE" --enable-shared --disable-static "$@" &&
    make -j"$JOBS" && make install) >"$WORK/$dir.log" 2>&1 || { tail -40 "$WORK/$dir.log" >&2; exit 1; }
}

fetch_sources
WORK="$CACHE/work-$KEY"
# Built in place (the .pc files name it); .complete marks it finished.
STAGE="$PREFIX"
rm -rf "$WORK" "$STAGE"
mkdir -p "$WORK" "$STAGE/bin" "$STAGE/lib" "$STAGE/include" "$STAGE/host/bin"
export PKG_CONFIG_LIBDIR="$STAGE/lib/pkgconfig"
export PKG_CONFIG_PATH=""

# LuaJIT, linked statically into the executables; and a 32-bit host luajit of
# the same source, which compiles the scripts into Windows objects (its
# bytecode is the 32-bit target's, unlike the 64-bit host's).
log "luajit"
unpack "$(source_file luajit)" luajit
cp -a "$WORK/luajit" "$WORK/luajit-host"
(cd "$WORK/luajit" &&
  make -j"$JOBS" HOST_CC="gcc -m32" CROSS="$HOST-" TARGET_SYS=Windows BUILDMODE=static amalg &&
  cp src/libluajit.a "$STAGE/lib/libluajit-5.1.a" &&
  mkdir -p "$STAGE/include/luajit-2.1" &&
  cp src/lua.h src/lualib.h src/lauxlib.h src/luaconf.h src/lua.hpp src/luajit.h "$STAGE/include/luajit-2.1/") \
  >"$WORK/luajit.log" 2>&1 || { tail -40 "$WORK/luajit.log" >&2; exit 1; }
(cd "$WORK/luajit-host" &&
  make -j"$JOBS" CC="gcc -m32" BUILDMODE=static PREFIX="$STAGE/host" amalg &&
  make install PREFIX="$STAGE/host") >"$WORK/luajit-host.log" 2>&1 ||
  { tail -40 "$WORK/luajit-host.log" >&2; exit 1; }
ln -sf "$(cd "$STAGE/host/bin" && ls luajit-2.1.* | head -1)" "$STAGE/host/bin/luajit"
mkdir -p "$STAGE/lib/pkgconfig"
printf '%s\n' "prefix=$STAGE" "Name: LuaJIT" "Description: LuaJIT for Windows, static" "Version: 2.1.0" \
  "Libs: -L\${prefix}/lib -lluajit-5.1" "Cflags: -I\${prefix}/include/luajit-2.1" >"$STAGE/lib/pkgconfig/luajit.pc"

log "libogg"
unpack "$(source_file libogg)" libogg
autotools_build libogg

log "libvorbis"
unpack "$(source_file libvorbis)" libvorbis
autotools_build libvorbis --disable-docs --disable-examples --disable-oggtest

log "opus"
unpack "$(source_file opus)" opus
# _FORTIFY_SOURCE set to 0 keeps configure from turning it on.
autotools_build opus --disable-stack-protector --disable-doc --disable-extra-programs CPPFLAGS=-D_FORTIFY_SOURCE=0

log "opusfile"
unpack "$(source_file opusfile)" opusfile
autotools_build opusfile --disable-http --disable-examples --disable-doc

log "flac"
unpack "$(source_file flac)" flac
cmake_build flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
  -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON \
  -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

log "freetype"
unpack "$(source_file freetype)" freetype
cmake_build freetype -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# Every C++ library uses the compiler's runtime DLLs: a copy of the unwinder
# linked in would find no frames once the DLL's is loaded, and end the process
# at the first exception.
log "openal-soft"
unpack "$(source_file openal-soft)" openal-soft
cmake_build openal-soft -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
  -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF \
  -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF

# Allegro: the +dfsg tarball leaves out the generated sources. The font
# addon (and so ttf) needs the image addon; its loaders are Windows' own.
log "allegro5"
unpack "$(source_file allegro5)" allegro5
(cd "$WORK/allegro5" && misc/regenerate.sh) >"$WORK/allegro5-regenerate.log" 2>&1 ||
  { tail -40 "$WORK/allegro5-regenerate.log" >&2; exit 1; }
cmake_build allegro5 -DWANT_PRIMITIVES=OFF -DWANT_DOCS=OFF -DWANT_EXAMPLES=OFF -DWANT_TESTS=OFF \
  -DWANT_DEMO=OFF -DWANT_VIDEO=OFF -DWANT_PHYSFS=OFF -DWANT_NATIVE_DIALOG=OFF \
  -DWANT_IMAGE_JPG=OFF -DWANT_IMAGE_PNG=OFF -DWANT_IMAGE_FREEIMAGE=OFF -DWANT_IMAGE_WEBP=OFF \
  -DWANT_OPENAL=OFF -DWANT_MODAUDIO=OFF -DWANT_OPENMPT=OFF -DWANT_MP3=OFF \
  -DWANT_FLAC=ON -DWANT_VORBIS=ON -DWANT_OPUS=ON -DWANT_TTF=ON -DWANT_MEMFILE=ON \
  -DWANT_POPUP_EXAMPLES=OFF -DWANT_STATIC_RUNTIME=OFF -DFLAC_STATIC=OFF

# FFmpeg: the audio decoders, parsers and demuxers only, as DLLs.
log "ffmpeg"
unpack "$(source_file ffmpeg)" ffmpeg
(cd "$WORK/ffmpeg" && ./configure --prefix="$STAGE" --enable-cross-compile --cross-prefix="$HOST-" \
  --cc="$CC" --cxx="$CXX" --target-os=mingw32 --arch=x86 \
  --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
  --disable-everything --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
  --disable-network --disable-autodetect --enable-w32threads \
  --enable-avformat --enable-avcodec --enable-swresample --enable-protocol=file \
  --enable-decoder='pcm*,adpcm*,mp1*,mp2*,mp3*,aac*,ac3*,eac3*,vorbis,opus,flac,alac,wavpack,ape,tta,wmav1,wmav2,wmapro,wmalossless,gsm,gsm_ms,amrnb,amrwb,dca,truehd,mlp,ra_144,ra_288,cook,atrac3,nellymoser,qdm2,speex,dsd*,als,mace3,mace6,sipr,shorten,tak,interplay_dpcm,roq_dpcm,sol_dpcm,xan_dpcm,derf_dpcm' \
  --enable-parser='aac,aac_latm,ac3,dca,flac,mlp,mpegaudio,opus,vorbis,gsm,amr,tak' \
  --enable-demuxer='wav,w64,aiff,au,caf,ogg,mp3,flac,aac,ac3,eac3,dts,mov,matroska,asf,ape,tta,wv,amr,gsm,mpc,mpc8,rm,voc,xwma,dsf,tak,shorten,pcm*,sln,truehd,mlp,loas,latm' &&
  make -j"$JOBS" && make install) >"$WORK/ffmpeg.log" 2>&1 || { tail -40 "$WORK/ffmpeg.log" >&2; exit 1; }

# The C modules the scripts require, kept as static libraries: the
# executables link them in and preload them, since a module DLL could not
# reach a LuaJIT linked into whichever executable loads it.
LUA_CFLAGS="-O2 -I$STAGE/include/luajit-2.1"
log "lua-filesystem"
unpack "$(source_file lua-filesystem)" lua-filesystem
(cd "$WORK/lua-filesystem" && $CC $LUA_CFLAGS -c src/lfs.c -o lfs.o && $AR rcs "$STAGE/lib/liblfs.a" lfs.o) \
  >"$WORK/lua-filesystem.log" 2>&1 || { tail -40 "$WORK/lua-filesystem.log" >&2; exit 1; }
log "luasocket"
unpack "$(source_file luasocket)" luasocket
(cd "$WORK/luasocket/src" &&
  for f in luasocket timeout buffer io auxiliar compat options inet except select tcp udp wsocket mime; do
    $CC $LUA_CFLAGS -DLUASOCKET_API= -DMIME_API= -D_WIN32_WINNT=0x0601 -c "$f.c" -o "$f.o" || exit 1
  done &&
  $AR rcs "$STAGE/lib/libluasocket.a" ./*.o &&
  mkdir -p "$STAGE/share/lua/socket" &&
  cp ltn12.lua socket.lua mime.lua "$STAGE/share/lua/" &&
  cp http.lua url.lua tp.lua ftp.lua headers.lua smtp.lua "$STAGE/share/lua/socket/") \
  >"$WORK/luasocket.log" 2>&1 || { tail -40 "$WORK/luasocket.log" >&2; exit 1; }

# espeak-ng: optional (the built-in voice); the library is cross-built (as a
# DLL, which libtool makes only with -no-undefined), and its voice data is
# compiled by a native build of the same source. The engine names the game
# folder's data; the library's own fallback names no real place, rather than
# this machine's cache.
log "espeak-ng"
if unpack "$(source_file espeak-ng)" espeak-ng && cp -a "$WORK/espeak-ng" "$WORK/espeak-ng-host" &&
  (cd "$WORK/espeak-ng-host" && ./autogen.sh && CC=gcc CXX=g++ AR=ar RANLIB=ranlib \
    ./configure --without-sonic --without-pcaudio --without-mbrola --without-speechplayer --with-extdict-ru=no \
    --with-extdict-zh=no --with-extdict-zhy=no &&
    make -j"$JOBS" src/espeak-ng src/speak-ng && make en) >"$WORK/espeak-ng-host.log" 2>&1 &&
  (cd "$WORK/espeak-ng" && ./autogen.sh &&
    ./configure --host="$HOST" --prefix="$STAGE" --enable-shared --disable-static \
      --without-sonic --without-pcaudio --without-mbrola --without-speechplayer --without-async &&
    make -j"$JOBS" src/libespeak-ng.la LDFLAGS=-no-undefined DATADIR=/no-espeak-ng-data &&
    make install-espeak_includeHEADERS install-espeak_ng_includeHEADERS install-libLTLIBRARIES \
      install-pkgconfigDATA LDFLAGS=-no-undefined) >"$WORK/espeak-ng.log" 2>&1; then
  mkdir -p "$STAGE/share/espeak-ng-data"
  cp -a "$WORK/espeak-ng-host/espeak-ng-data/." "$STAGE/share/espeak-ng-data/"
else
  cat "$WORK"/espeak-ng*.log >"$CACHE/espeak-ng-$KEY.log"
  log "espeak-ng did not build (see $CACHE/espeak-ng-$KEY.log): no built-in voice"
fi

touch "$PREFIX/.complete"
rm -rf "$WORK"
echo "$PREFIX"
