#!/usr/bin/env bash
# Renders resources/mendarix.svg into the PNG sizes of the hicolor icon theme
# (resources/icons/), which the package installs beside the SVG. Run it after
# changing the SVG; it needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "resources/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" resources/mendarix.svg -o "resources/icons/${size}x${size}/mendarix.png"
done
