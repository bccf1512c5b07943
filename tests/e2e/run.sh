#!/usr/bin/env bash
# Runs the end-to-end scenarios on a display of their own with a window
# manager, a D-Bus session and the accessibility bus. E2E_SCRIPT names
# another driver script to run there instead, with the same arguments.
set -euo pipefail
binary=$(realpath "$1")
artifacts=$(realpath -m "${2:-e2e-artifacts}")
shift 2 || true
here=$(cd "$(dirname "$0")" && pwd)
script=$(realpath "${E2E_SCRIPT:-$here/scenarios.py}")
mkdir -p "$artifacts"
exec dbus-run-session -- bash -c '
  set -euo pipefail
  Xvfb -displayfd 3 -screen 0 1400x950x24 -nolisten tcp 3>"$3/display" >/dev/null 2>&1 &
  xvfb=$!
  for i in $(seq 1 100); do [ -s "$3/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$3/display")"
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm $xvfb 2>/dev/null || true" EXIT
  /usr/bin/python3 "$1" "$2" "$3" "${@:4}"
' _ "$script" "$binary" "$artifacts" "$@"
