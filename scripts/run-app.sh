#!/usr/bin/env bash
# Starts the desktop app from a build folder; says why in one line when it cannot.
set -euo pipefail
build=${1:-build}
app="$build/src/ui/voluminar"
if [[ ! -x "$app" ]]; then
  echo "The desktop app is not built yet; the engine and its tests are in $build/ (try 'make test')."
  exit 0
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "voluminar needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  exit 1
fi
exec "$app" "${@:2}"
