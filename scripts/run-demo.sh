#!/usr/bin/env bash
# Runs the demo from a build folder. Without a display it runs the tour on
# Qt's offscreen platform and prints where the screenshots went.
set -euo pipefail
dir=${1:-build}
shift || true
exec "$dir/bin/velt-demo" "$@"
