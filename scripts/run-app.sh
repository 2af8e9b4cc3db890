#!/usr/bin/env bash
# Starts the desktop app from a build folder; says why in one line when it cannot (the app
# itself says so when there is no display).
set -euo pipefail
build=${1:-build}
app="$build/src/ui/voluminar"
if [[ ! -x "$app" ]]; then
  echo "The desktop app is not built yet; the engine and its tests are in $build/ (try 'make test')."
  exit 0
fi
exec "$app" "${@:2}"
