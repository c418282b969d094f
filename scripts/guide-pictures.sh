#!/usr/bin/env bash
# Regenerates the guide's pictures: installs a build into a scratch prefix,
# builds the examples against it and runs every program that shows a window
# with --picture, on Qt's offscreen platform, into docs/guide/images.
#
#   scripts/guide-pictures.sh [BUILD]     (BUILD defaults to build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$root/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/examples" --parallel 4 >/dev/null

mkdir -p "$root/docs/guide/images"
export QT_QPA_PLATFORM=offscreen
while read -r name kind; do
  [ "$kind" = window ] || continue
  picture="$root/docs/guide/images/$name.png"
  (cd "$work" && "$work/examples/$name" --picture "$picture" "$work/$name.sqlite" >/dev/null)
  echo "$picture"
done < "$work/examples/examples.txt"
