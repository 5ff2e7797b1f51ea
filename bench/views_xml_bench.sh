#!/bin/sh
# Xml tab on a value nested [depth] levels (default 100,000): tab shown,
# expand-all and the deepest drawn element, against QXmlStreamReader on the
# same bytes; memory above the baseline against the value's size.
# Runs standalone: sh bench/views_xml_bench.sh [build dir] [depth]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target qv_views_xml_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/qv_views_xml_bench" "${2:-100000}" 2>/dev/null
