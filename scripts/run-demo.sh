#!/usr/bin/env bash
# Runs the demo from a build folder.
set -euo pipefail
dir=${1:-build}
shift || true
exec "$dir/bin/velt-demo" "$@"
