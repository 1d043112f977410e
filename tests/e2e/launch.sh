#!/bin/sh
# Started by WebKit's WebDriver in place of the program: runs it and records its pid and exit
# code for the harness, which cannot see them through the driver. When the driver ends this
# script, the program ends with it rather than running on unowned.
"$QUORVANE_BIN" "$@" &
pid=$!
echo "$pid" > "$QUORVANE_TEST_STATE/pid"
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT HUP
wait "$pid"
code=$?
# A trapped signal interrupts the first wait; wait again for the program's own exit code.
while kill -0 "$pid" 2>/dev/null; do wait "$pid"; code=$?; done
echo "$code" > "$QUORVANE_TEST_STATE/exit"
exit "$code"
