#!/usr/bin/env bash
# Runs bench/outside.py where the end-to-end scenarios run: a display of its
# own with a window manager and a D-Bus session. outside.sh BINARY FOLDER...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
shift
E2E_SCRIPT="$here/outside.py" exec "$here/../tests/e2e/run.sh" "$binary" "$(mktemp -d /var/tmp/quillmark-outside-XXXXXX)" "$@"
