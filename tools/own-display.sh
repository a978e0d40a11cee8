#!/usr/bin/env bash
# Runs a command on an X server of its own. On the display test.sh gives every test, any other test's window that
# asks for activation (a tool window, a modal box) takes the keyboard focus, and a Qt Quick field that loses it
# ends its edit half typed: tests whose windows must keep the keyboard run here.
set -euo pipefail

# Xvfb picks a free display number itself and writes it once it accepts clients; no race with other servers.
exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true' EXIT
if ! read -r -u "$numbers" number; then
  echo "own-display.sh: Xvfb did not start" >&2
  exit 1
fi
# The server has no authority file; the outer display's would name another display.
unset XAUTHORITY
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
