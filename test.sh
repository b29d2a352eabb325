#!/bin/sh
# test.sh: installs what is missing, builds, and runs the whole suite twice:
# once plain, once under AddressSanitizer + UndefinedBehaviorSanitizer; then
# every benchmark once as a smoke run; then the Windows build and its suite
# under Wine (tools/windows/). The harness starts the X, audio and speech
# servers each test needs.
set -e
cd "$(dirname "$0")"
tools/install-deps.sh --test
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest -j"$JOBS" --output-on-failure)

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
(cd build-asan && ctest -j"$JOBS" --output-on-failure)

for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  python3 tests/harness/kivtest.py run "$PWD/$b"
done

# The 32-bit Windows game folder, cross-built here (its libraries once per
# machine, cached), and its suite under Wine.
tools/windows/build.sh
tools/windows/test.sh build-win32
