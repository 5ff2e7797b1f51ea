#!/bin/sh
# Saves the screenshots of the windows to docs/screenshots (PNG), drawn
# offscreen with the installed fonts. Run after a build.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
mkdir -p docs/screenshots
QV_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen "$BUILD/ui_screenshots_test"
QV_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen "$BUILD/ui_sqlformscreenshots_test"
QV_SCREENSHOT_DIR="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen "$BUILD/ui_viewscreenshots_test"
ls docs/screenshots
