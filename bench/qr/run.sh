#!/usr/bin/env bash
# Runs the QR reading benchmark under a private X server and session bus, as the end-to-end tests run.
#   bench/qr/run.sh   (ROUNDS=n for more rounds)
set -euo pipefail
cd "$(dirname "$0")/../.."
exec dbus-run-session -- xvfb-run -a -s '-screen 0 1280x800x24 -nolisten tcp' node bench/qr/run.js "$@"
