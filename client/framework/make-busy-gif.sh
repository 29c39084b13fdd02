#!/bin/sh
# Draws busy.gif, the dialogs' busy animation: eight dots on a ring, one bright dot running round,
# 41 x 32 pixels, looping forever. Run it here again only to change the picture (needs ImageMagick).
set -e
cd "$(dirname "$0")"
frames=""
for step in 0 1 2 3 4 5 6 7; do
    draw=""
    for dot in 0 1 2 3 4 5 6 7; do
        x=$(awk -v d="$dot" 'BEGIN { printf "%.1f", 20.5 + 10 * cos(d * 3.14159265 / 4) }')
        y=$(awk -v d="$dot" 'BEGIN { printf "%.1f", 16 + 10 * sin(d * 3.14159265 / 4) }')
        age=$(( (step - dot + 8) % 8 ))
        case $age in
            0) colour="#1f4e9c" ;;
            1) colour="#5b7fc0" ;;
            2) colour="#98b0dc" ;;
            *) colour="#d4dcec" ;;
        esac
        draw="$draw -fill '$colour' -draw \"circle $x,$y $(awk -v x="$x" 'BEGIN { printf "%.1f", x + 2.5 }'),$y\""
    done
    frames="$frames \\( -size 41x32 'xc:#fffbf0' $draw \\)"
done
eval convert -delay 10 -loop 0 $frames -layers Optimize busy.gif
