#!/bin/sh
# Installs what is needed, builds, starts the test servers on loopback and runs
# every test; then the same tests again in an ASan+UBSan build
# (QV_SANITIZE=0 skips that second run).
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
sh scripts/install-deps.sh
# Unformatted code fails before anything is built.
sh scripts/check-format.sh
sh scripts/start-servers.sh
# Free space is the first thing to look at when a build stops part-way.
df -h . | tail -n 1
BUILD=${QV_BUILD_DIR:-build}
# Warnings are errors here (QV_WERROR=0 lets them through for a local try).
WERROR=ON
[ "${QV_WERROR:-1}" = 0 ] && WERROR=OFF
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=$WERROR >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export QV_SERVERS_DIR=${QV_SERVERS_DIR:-/tmp/qv-servers}
export QT_QPA_PLATFORM=offscreen
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 900)

if [ "${QV_SANITIZE:-1}" != 0 ]; then
  echo "== sanitizer build (ASan+UBSan) =="
  cmake -S . -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_WERROR=$WERROR >/dev/null
  cmake --build "$ROOT/build-asan" -j "$(nproc)"
  # Leak checking is off: the database client libraries keep process-lifetime allocations.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$ROOT/build-asan" && ctest --output-on-failure -j "$(nproc)" --timeout 900)
fi
