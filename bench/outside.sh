#!/usr/bin/env bash
# Runs bench/outside.py on a display of its own with a window manager and a
# D-Bus session: outside.sh BINARY FOLDER...
set -euo pipefail
binary=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
artifacts=$(mktemp -d /var/tmp/quillmark-outside-XXXXXX)
exec dbus-run-session -- bash -c '
  set -euo pipefail
  Xvfb -displayfd 3 -screen 0 1400x950x24 -nolisten tcp 3>"$3/display" >/dev/null 2>&1 &
  xvfb=$!
  for i in $(seq 1 100); do [ -s "$3/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$3/display")"
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm $xvfb 2>/dev/null || true" EXIT
  /usr/bin/python3 "$1/outside.py" "$2" "$3" "${@:4}"
' _ "$here" "$binary" "$artifacts" "$@"
