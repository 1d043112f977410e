#!/bin/sh
# Started by WebKit's WebDriver in place of the program: runs it and records its pid and exit
# code for the harness, which cannot see them through the driver.
"$QUORVANE_BIN" "$@" &
pid=$!
echo "$pid" > "$QUORVANE_TEST_STATE/pid"
wait "$pid"
code=$?
echo "$code" > "$QUORVANE_TEST_STATE/exit"
exit "$code"
