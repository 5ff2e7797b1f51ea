#!/bin/sh
# Saves the screenshots of the windows to docs/screenshots (PNG), drawn
# offscreen with the installed fonts. Run after a build.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
mkdir -p docs/screenshots
# Every screenshot program: ui_screenshots_test, ui_sqlformscreenshots_test, ui_taskformscreenshots_test...
for t in "$BUILD"/ui_*screenshots_test; do
  QV_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen "$t"
done
for t in richdbviewform imagedbviewform pdfdbviewform xmldbviewform xmlviewwellformed; do
  QV_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen "$BUILD/ui_${t}_test" >/dev/null
done
ls docs/screenshots
