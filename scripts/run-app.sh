#!/usr/bin/env bash
# Starts the desktop app from a build folder with the given arguments (an image to open);
# says why in one line when it cannot (the app itself says so when there is no display).
set -euo pipefail
build=${1:-build-run}
app="$build/src/ui/voluminar"
if [[ ! -x "$app" ]]; then
  echo "The desktop app is not built in $build/ (Qt 6 Widgets missing?); the CLI is $build/src/cli/voluminar-cli."
  exit 0
fi
exec "$app" "${@:2}"
