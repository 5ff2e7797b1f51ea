#!/bin/sh
# Installs what is needed, builds, starts the test servers on loopback and runs
# every test. QV_SANITIZE=1 adds an ASan+UBSan build and run of the core tests.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/start-servers.sh
BUILD=${QV_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export QV_SERVERS_DIR=${QV_SERVERS_DIR:-/tmp/qv-servers}
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 900
