#!/usr/bin/env bash
# Draws the images twice and compares the two runs with each other and with
# the committed files in assets/.
#
#   tools/make-art/check.sh BUILD_DIR
#
# Exits 77 (skipped) when cairo's development files, the font or the colour
# profile are missing, 1 when any file differs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:?usage: check.sh BUILD_DIR}

if ! pkg-config --exists cairo cairo-ft freetype2; then
  echo "skipped: cairo development files not found"
  exit 77
fi
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf /usr/share/color/icc/sRGB.icc; do
  if [[ ! -r $f ]]; then
    echo "skipped: $f not found"
    exit 77
  fi
done

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
mkdir "$runs/first" "$runs/second"
MAKE_ART_BUILD_DIR=$build "$here/build.sh" "$runs/first"
"$build/make-art" "$runs/second"

status=0
images=(button_sheet.png pointer.png)
for icon in "$repo"/assets/icons/*.png "$runs"/first/icons/*.png; do
  images+=("icons/$(basename "$icon")")
done
for image in $(printf '%s\n' "${images[@]}" | sort -u); do
  if ! cmp "$runs/first/$image" "$runs/second/$image"; then
    echo "$image: two runs of the tool differ"
    status=1
  fi
  if ! cmp "$runs/first/$image" "$repo/assets/$image"; then
    echo "$image: the tool's output differs from the committed file"
    status=1
  fi
done
exit $status
