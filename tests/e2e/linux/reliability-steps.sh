# shellcheck shell=bash
# Sourced by reliability.sh and crash-safety.sh: the steps their cases are made of. The suite's setup; a
# check's report line; starting and ending Quillbox and the test owners; copying; the error report;
# waiting for copies to be saved and sorting them (clip_losses.py); file systems of their own (tmpfs).
# They use the suite's $tmp, $here, $program, $owner_program, its counts, and the pids and mounts that its
# cleanup ends and unmounts.

# begin_suite SCRIPT BUILD_DIR: finds the program and the test owner in BUILD_DIR (or exits 2), makes the
# suite's $tmp with a fresh HOME, sets its counts, and ends what it started and removes $tmp at exit.
begin_suite() {
    program=$2/quillbox
    owner_program=$(find "$2" -name quillbox_test_owner -type f -perm -u+x | head -n1)
    [ -x "$program" ] && [ -n "$owner_program" ] || {
        echo "$1: $2 lacks quillbox or quillbox_test_owner" >&2
        exit 2
    }
    tmp=$(mktemp -d)
    export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
    # Only read by a Quillbox built with the sanitizers.
    export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

    pids=()
    mounts=()
    passed=0
    failed=0
    skipped=0
    trap cleanup EXIT
}
cleanup() {
    local pid mount
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    # The programs had their working directories there: unmounted only once they are gone.
    for mount in "${mounts[@]}"; do umount "$mount" 2>/dev/null || umount -l "$mount"; done
    rm -rf "$tmp"
}

ok() {
    passed=$((passed + 1))
    echo "ok - $1"
}
skip() {
    skipped=$((skipped + 1))
    echo "skip - $1"
}
# not_ok MESSAGE: the case fails; what it left on disk and what the programs said follow.
not_ok() {
    failed=$((failed + 1))
    echo "not ok - $1"
    if [ -n "${case_dir:-}" ] && [ -d "$case_dir" ]; then
        echo "--- the files of $case_dir (first 20):"
        (cd "$case_dir" && find . -type f | sort -V | head -n 20)
    fi
    local log
    for log in "$tmp"/*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log") (last 20 lines):"
        tail -n 20 "$log"
    done
}
# shellcheck source=../../../scripts/wait-until.sh
. "$here/../../../scripts/wait-until.sh"
now_ms() { date +%s%3N; }
day() { date +%y%m%d; }

# --- The program.
# start_quillbox NAME DIR: starts Quillbox in DIR, its output in $tmp/NAME.log, and sets $started to
# its pid once it runs (it says that there is no tray). False when it does not come up. The log is emptied
# first: started again under the same NAME, the background shell may not have truncated it yet when the
# wait below reads the last run's line.
start_quillbox() {
    : >"$tmp/$1.log"
    (cd "$2" && exec "$program") >"$tmp/$1.log" 2>&1 &
    started=$!
    pids+=("$started")
    wait_until 20 grep -q 'no system tray' "$tmp/$1.log"
}
running() { kill -0 "$1" 2>/dev/null; }
# stop_quillbox PID: ends it as a session end would (SIGTERM); false unless it exits with code 0,
# which a sanitized build does not when it found an error or a leak.
stop_quillbox() {
    kill "$1" 2>/dev/null || return 1
    wait "$1"
}
# copy_and_wait TEXT CLIP_FILE: copies TEXT with xclip and waits (10 s) until CLIP_FILE holds exactly
# it; prints the milliseconds from the copy.
copy_and_wait() {
    printf '%s' "$1" >"$tmp/copied"
    /usr/bin/python3 "$here/copy_and_wait.py" "$tmp/copied" "$2"
}
copy() { printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1; }
file_count() { find "$1" -type f ! -name '.quillbox-*' 2>/dev/null | wc -l; }

# --- The error report: a dialog window of class "quillbox".
error_box() {
    local window
    for window in $(xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && echo "$window" && return 0
    done
    return 1
}
no_error_box() { ! error_box; }
box_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(error_box)" ]; }
# error_box_text NAME: the message of the error report that program NAME shows now: every report is
# also said on stderr, as "quillbox: TEXT" (the last such line of its log).
error_box_text() {
    sed -n 's/^quillbox: //p' "$tmp/$1.log" | grep -v 'no system tray' | tail -n 1
}
# close_error_box: OK, as the user presses it.
close_error_box() {
    wait_until 10 box_has_focus || return 1
    xdotool key Return
    wait_until 10 no_error_box
}

# copy_reported NAME LABEL TEXT [EXPECTED]: copies TEXT; Quillbox NAME (the caller's $pid) must show the
# error report, with the message EXPECTED when given, and run on. Sets $text to the message.
copy_reported() {
    local name=$1 label=$2 expected=${4:-}
    copy "$3"
    wait_until 10 error_box || { not_ok "[$label] the copy shows the error report"; return 1; }
    text=$(error_box_text "$name")
    [ -n "$text" ] || { not_ok "[$label] the error report has a message"; return 1; }
    [ -z "$expected" ] || [ "$text" = "$expected" ] ||
        { not_ok "[$label] the error report says $expected (it says: $text)"; return 1; }
    running "$pid" || { not_ok "[$label] the program runs on after the error"; return 1; }
}

# sequence_text PREFIX I: the text of copy I of the owner's --sequence … PREFIX.
sequence_text() {
    local dots
    dots=$(printf '%*s' $(($2 % 50)) '')
    printf '%s %d%s' "$1" "$2" "${dots// /.}"
}
# saved_exactly DIR TEXT COUNT: COUNT files or more under DIR hold exactly TEXT.
saved_exactly() { [ "$(grep -rlxF --exclude='.quillbox-*' -- "$2" "$1" 2>/dev/null | wc -l)" -ge "$3" ]; }
# settle DIR TEXT TIMES SECONDS: waits (up to SECONDS) until TEXT, the copy that stays on the clipboard,
# is saved TIMES times under DIR, then until no file has been added for a second. Every earlier copy
# has been taken by then, saved or not.
settle() {
    local before after
    wait_until "$4" saved_exactly "$1" "$2" "$3" || return 1
    after=$(file_count "$1")
    while [ "${before:-}" != "$after" ]; do
        before=$after
        sleep 1
        after=$(file_count "$1")
    done
}
has_file_of_size() { [ -n "$(find "$1" -type f -size "$2c")" ]; }
# end_owner PID: ends a test owner and waits for it, so that its log is whole.
end_owner() {
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
# end_program PID...: ends the programs of a failed case, which would otherwise ask the next cases' owners
# for their texts too.
end_program() {
    kill "$@" 2>/dev/null
    wait "$@" 2>/dev/null
}
# losses DIR PROGRAMS LOG...: what became of the copies of the owners' LOGs, saved by PROGRAMS programs
# into DIR (clip_losses.py, which gives late files a few seconds); false for a copy saved twice, a
# corrupted or empty file, a copy lost by Quillbox, or files not numbered 1.txt up without a gap.
losses() {
    local dir=$1 programs=$2
    shift 2
    /usr/bin/python3 "$here/clip_losses.py" --programs "$programs" --numbered --wait 3 "$dir" "$@"
}

# mount_tmpfs DIR SIZE: a file system of its own at DIR; false (and the reason in $why) where mounting
# is not permitted.
mount_tmpfs() {
    mkdir -p "$1"
    why=$(mount -t tmpfs -o "size=$2,mode=0755" tmpfs "$1" 2>&1) || return 1
    mounts+=("$1")
}

# --- The copies of a case.

# warm_up DIR COUNT: one copy, saved by each of the COUNT programs running in DIR, then removed. A
# program reports that it has no tray before its event loop runs; changes seen together after that are
# one change, as X keeps only the newest text, so copies made that early would be lost to it.
warm_up() {
    local text="warm-up $RANDOM"
    copy "$text"
    wait_until 20 saved_exactly "$1" "$text" "$2" || return 1
    grep -rlxF --exclude='.quillbox-*' --null -- "$text" "$1" | xargs -0 rm -f
}

# make_copies NAME LABEL COUNT GAP_MS PREFIX: the test owner makes COUNT copies at least GAP_MS apart
# (--sequence), its output in $tmp/NAME-owner.log and its log of the copies in $tmp/NAME.copies; sets
# $owner_pid and $made (how long they took, and the closest two) once it has made them all. False when
# it does not.
make_copies() {
    "$owner_program" --sequence "$3" "$4" "$5" --log "$tmp/$1.copies" >"$tmp/$1-owner.log" 2>&1 &
    owner_pid=$!
    pids+=("$owner_pid")
    wait_until $(($3 * ($4 + 5) / 1000 + 30)) grep -q '^done' "$tmp/$1-owner.log" ||
        { not_ok "[$2] the owner makes its $3 copies"; return 1; }
    made=$(awk '/^done/ { print "made in " $2 " ms, the closest two " $3 " ms apart" }' "$tmp/$1-owner.log")
}
