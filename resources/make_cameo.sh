#!/bin/sh
# Draws resources/zef.jpg, the 240 x 240 cameo of the HD15 faceplate: a sepia head-and-
# shoulders silhouette on a warm vignette. Needs ImageMagick; run once by hand, the build
# only uses the committed file.
set -e
out=${1:-zef.jpg}
convert -size 240x240 radial-gradient:'#f3e2c0'-'#8a6a45' \
    -fill '#3b2a1c' -stroke '#2a1d12' -strokewidth 2 \
    -draw "ellipse 120 104 46 56 0 360" \
    -draw "path 'M 40,240 C 46,178 86,160 120,160 C 154,160 194,178 200,240 Z'" \
    -draw "rectangle 104 140 136 170" \
    -fill '#5a4330' -stroke none \
    -draw "path 'M 76,96 C 78,52 104,40 124,42 C 150,44 168,62 166,98 C 156,74 140,66 120,68 C 100,70 84,78 76,96 Z'" \
    -fill none -stroke '#f3e2c0' -strokewidth 1 \
    -draw "arc 84 70 156 140 200 340" \
    -stroke '#4a3626' -strokewidth 3 -fill none \
    -draw "circle 120 120 120 6" \
    -blur 0x0.6 -attenuate 0.4 +noise Gaussian \
    -colorspace sRGB -type TrueColor -strip -interlace none -sampling-factor 2x2 -quality 80 \
    "jpg:$out"
