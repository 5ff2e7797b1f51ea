#!/bin/sh
# Installs what is needed, builds, and runs the program's main job on an
# embedded SQLite database.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/quorvane --version
