#!/bin/sh
# Renders the pictures of res/ from the drawings in this folder (ImageMagick with librsvg).
# Run from this folder after changing a drawing; the PNG files are committed.
set -e
for f in open mailbox refresh convert-folders convert-items help; do
  convert -background none -depth 8 "$f.svg" "PNG32:../toolbar/$f.png"
done
convert -depth 8 strip.svg PNG24:../toolbar/strip.png
convert -depth 8 logo.svg PNG24:../toolbar/logo.png
convert -depth 8 about.svg PNG24:../about/background.png
convert -background none -depth 8 pagevane.svg PNG32:../icons/pagevane.png
