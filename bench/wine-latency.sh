#!/usr/bin/env bash
# quillbox.exe under wine64 on a private Xvfb, copied to from another Windows program:
#   bench/wine-latency.sh build/windows [COUNT [SIZE]]
# Each round starts quillbox.exe with default settings in a fresh work directory of one fresh Wine
# prefix (the Wine suite's setup, tests/e2e/wine/wine-env.sh), behind a clipboard viewer that joined
# first (e2e_helper.exe viewer, quiet), then runs bench_clip_latency_win32.exe beside it:
#   - latency: COUNT copies (1000) of SIZE bytes (1024), each once the last is saved; idle, then with a
#     CPU hog (`yes`) beside it;
#   - copies at a pace: COUNT copies back to back and 2, 5, 10 and 20 ms apart, and a 100 MB copy
#     followed by 5 copies 100 ms apart: saved, replaced before Quillbox could read them (the platform's
#     limit), lost by Quillbox, saved twice.
# Exits 1 when a round found a clip lost by Quillbox, saved twice or not byte for byte.
set -euo pipefail
build=$(realpath "$1")
count=${2:-1000}
size=${3:-1024}
quillbox=$build/quillbox.exe
bench=$build/bench_clip_latency_win32.exe
helper=$build/e2e_helper.exe
for exe in "$quillbox" "$bench" "$helper"; do
    [ -f "$exe" ] || { echo "wine-latency.sh: $exe is missing: make windows" >&2; exit 2; }
done
root=$(realpath "$(dirname "$0")/..")

source "$root/tests/e2e/wine/wine-env.sh"
# A crash ends the program instead of starting winedbg, which would wait on this display for no one.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"

quillbox_pid=
bench_pid=
viewer_pid=
hog_pid=
stop_round() {
    for pid in $hog_pid $bench_pid $quillbox_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$viewer_pid" ]; then
        "$WINE" "$helper" stop-viewer >/dev/null 2>&1 || kill "$viewer_pid" 2>/dev/null || true
        wait "$viewer_pid" 2>/dev/null || true
    fi
    hog_pid= bench_pid= quillbox_pid= viewer_pid=
}
latency_cleanup() {
    stop_round
    wine_suite_cleanup
}
trap latency_cleanup EXIT
# Interrupted, the script still leaves through the cleanup above (the programs run in the background
# and are awaited with `wait`, which a signal interrupts at once).
trap 'exit 130' INT
trap 'exit 143' TERM HUP

round_number=0
status=0
# round HOG BENCH_ARGUMENTS...: one quillbox.exe, one benchmark run; HOG=1 runs `yes` beside them.
round() {
    local hog=$1
    shift
    round_number=$((round_number + 1))
    local work=$WINE_SUITE_DIR/work$round_number
    local viewer_log=$WINE_SUITE_DIR/viewer$round_number.log
    mkdir "$work"
    "$WINE" "$helper" viewer "$viewer_log" >/dev/null 2>&1 &
    viewer_pid=$!
    for _ in $(seq 100); do
        grep -q ready "$viewer_log" 2>/dev/null && break
        sleep 0.1
    done
    "$WINE" "$helper" viewer-quiet 1
    (cd "$work" && exec "$WINE" "$quillbox") >"$WINE_SUITE_DIR/quillbox$round_number.log" 2>&1 &
    quillbox_pid=$!
    # The icon is added once Quillbox has joined the clipboard viewer chain.
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 && break
        kill -0 "$quillbox_pid" 2>/dev/null || { echo "wine-latency.sh: quillbox.exe ended at its start" >&2; exit 2; }
        sleep 0.1
    done
    xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 ||
        { echo "wine-latency.sh: quillbox.exe showed no tray icon within 30 s" >&2; exit 2; }
    if [ "$hog" = 1 ]; then
        yes >/dev/null &
        hog_pid=$!
    fi
    # A run at a pace tells its losses apart with the viewer's log.
    local arguments=("$@")
    [ "$1" = --gap ] && arguments=(--viewer-log "$viewer_log" "$@")
    # Every copy may wait 5 s for its file; beyond that the run has hung.
    (cd "$work" && exec timeout $((count * 5 + 120)) "$WINE" "$bench" "${arguments[@]}") &
    bench_pid=$!
    # Without Quillbox every copy would wait its 5 s in vain: the run ends with it.
    local code=0 ended=
    wait -n -p ended "$bench_pid" "$quillbox_pid" || code=$?
    if [ "$ended" != "$bench_pid" ]; then
        echo "wine-latency.sh: quillbox.exe ended during the run (exit code $code)" >&2
        code=1
    fi
    bench_pid=
    [ "$code" = 0 ] || status=1
    stop_round
    # The next round waits for this Quillbox's icon to go, so as not to take it for its own.
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1 || break
        sleep 0.1
    done
}

echo "quillbox.exe under $("$WINE" --version) on Xvfb, copies from another Windows program."
echo "Latency from SetClipboardData to the closed file, $count copies of $size bytes, each once the last is saved:"
echo -n "  idle:                 "
round 0 . "$count" "$size"
echo -n "  with a CPU hog beside: "
round 1 . "$count" "$size"
echo "Copies made at a pace, whether saved or not (targets: at 2 ms apart or more none lost by Quillbox;"
echo "never one saved twice; after a 100 MB copy every copy saved once):"
for gap in 0 2 5 10 20; do
    echo -n "  "
    round 0 --gap "$gap" . "$count" 64
done
echo -n "  "
round 0 --gap 100 --large 100000000 . 5 64
"$WINE" "$helper" copies "$WINE_SUITE_DIR/large.log" large 0 0 100000000
echo -n "Quillbox's read of a 100 MB copy, alone: "
"$WINE" "$helper" read
exit "$status"
