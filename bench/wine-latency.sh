#!/usr/bin/env bash
# Capture latency of quillbox.exe under wine64 on a private Xvfb:
#   bench/wine-latency.sh build/windows [COUNT [SIZE]]
# Starts quillbox.exe with default settings in a fresh work directory of a fresh Wine prefix (the Wine
# suite's setup, tests/e2e/wine/wine-env.sh), then bench_clip_latency_win32.exe beside it, which makes
# COUNT copies (1000) of SIZE bytes (1024) from inside Wine and prints the counts and percentiles.
# Exits with the benchmark's code: 1 when a clip was lost, saved twice or not byte for byte.
set -euo pipefail
build=$(realpath "$1")
count=${2:-1000}
size=${3:-1024}
quillbox=$build/quillbox.exe
bench=$build/bench_clip_latency_win32.exe
for exe in "$quillbox" "$bench"; do
    [ -f "$exe" ] || { echo "wine-latency.sh: $exe is missing: make windows" >&2; exit 2; }
done
root=$(realpath "$(dirname "$0")/..")

source "$root/tests/e2e/wine/wine-env.sh"
# A crash ends the program instead of starting winedbg, which would wait on this display for no one.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"

quillbox_pid=
bench_pid=
latency_cleanup() {
    for pid in $bench_pid $quillbox_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wine_suite_cleanup
}
trap latency_cleanup EXIT
# Interrupted, the script still leaves through the cleanup above (the programs run in the background
# and are awaited with `wait`, which a signal interrupts at once).
trap 'exit 130' INT
trap 'exit 143' TERM HUP

work=$WINE_SUITE_DIR/work
mkdir "$work"
(cd "$work" && exec "$WINE" "$quillbox") >"$WINE_SUITE_DIR/quillbox.log" 2>&1 &
quillbox_pid=$!

# The icon is added once Quillbox has joined the clipboard viewer chain.
for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 && break
    kill -0 "$quillbox_pid" 2>/dev/null || { echo "wine-latency.sh: quillbox.exe ended at its start" >&2; exit 2; }
    sleep 0.1
done
xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 ||
    { echo "wine-latency.sh: quillbox.exe showed no tray icon within 30 s" >&2; exit 2; }

echo "quillbox.exe under $("$WINE" --version) on Xvfb, a copy from another Windows program:"
# Every copy may wait 5 s for its file; beyond that the run has hung.
(cd "$work" && exec timeout $((count * 5 + 60)) "$WINE" "$bench" . "$count" "$size") &
bench_pid=$!
# Without Quillbox every copy would wait its 5 s in vain: the run ends with it.
status=0
ended=
wait -n -p ended "$bench_pid" "$quillbox_pid" || status=$?
if [ "$ended" != "$bench_pid" ]; then
    echo "wine-latency.sh: quillbox.exe ended during the run (exit code $status)" >&2
    exit 1
fi
bench_pid=
exit "$status"
