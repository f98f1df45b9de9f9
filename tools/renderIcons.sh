#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the hicolor PNG sizes from the one drawing of Kestro's icon. Run it after
# changing the SVG and commit the PNGs with it; the build itself needs no renderer.
set -euo pipefail
hicolor="$(cd "$(dirname "$0")/.." && pwd)/resources/icons/hicolor"
svg="$hicolor/scalable/apps/org.kestro.Kestro.svg"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "$hicolor/${size}x${size}/apps/org.kestro.Kestro.png"
done
