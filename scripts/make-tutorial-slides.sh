#!/bin/sh
# Makes the tutorial's twelve slides from a scripted run of the app itself: each is the stage
# captured offscreen at a step of scripts/tutorial/slides.json, with its caption drawn on.
# Run after a build (cmake --build --preset dev); writes assets/images/howToSlides/slide1-12.jpeg,
# which are checked in and compiled into the app.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
app=${VANTREL_APP:-"$root/build/dev/bin/vantrel"}
out=${1:-"$root/assets/images/howToSlides"}
documents=$(mktemp -d)
trap 'rm -rf "$documents"' EXIT
mkdir -p "$out"
cd "$out"
# A fresh device with no service: the reminder and the log-in page show as a new coach sees them.
QT_QPA_PLATFORM=offscreen "$app" --documents "$documents" --api http://127.0.0.1:9/ \
    --script "$root/scripts/tutorial/slides.json"
ls "$out"/slide*.jpeg | wc -l
