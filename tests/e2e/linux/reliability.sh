#!/usr/bin/env bash
# The reliability suite of the Linux build, on an X server that is already up (DISPLAY set, nothing
# else on it): reliability.sh BUILD_DIR [quick|soak] [--hog]
#   tests/e2e/linux/with-xvfb.sh tests/e2e/linux/reliability.sh build/test quick
# --hog runs a CPU hog (`yes > /dev/null`) beside every case, as a busy machine would; the outcome must
# be the same.
# First clip_losses.py, which judges the copies below, is tried on made-up logs and files
# (clip_losses_test.py). Then each case starts Quillbox afresh (no tray: it runs without one) in a
# directory of its own, with a temporary HOME shared by all of them:
#   - copies 2 ms apart, each from a new owner (1,000 copies in quick mode, 10,000 in soak mode), sorted
#     by clip_losses.py: none saved twice, no file corrupted or empty, and none lost by Quillbox (every
#     copy whose owner handed its text to Quillbox before a newer owner took over is saved, byte for byte);
#     copies that a newer owner replaced before anyone could ask for their text are the platform's limit
#     (X keeps no replaced owner's text), counted apart;
#   - a 100 MB copy (by INCR), then 0.15 s later five small copies 100 ms apart by new owners, sorted the
#     same way: each saved once, the large one byte for byte (cmp);
#   - a full disk, a read-only directory and a file where today's directory should be: reported, the
#     program runs on, earlier clips stay intact, and once the fault is gone the next copy is saved;
#   - an owner that never answers, and one that dies halfway through handing over its text: nothing
#     written, the next copy saved;
#   - two copies of Quillbox in one directory, copies 2 ms apart: each program saves every copy handed to
#     it once, never over another clip (300 copies in quick mode, 1,000 in soak mode).
# The cases that need their own file system (tmpfs, so root) say "skip" where mounting is refused.
# Unlike scenario.sh, a failing case does not end the run: every case reports, then the summary.
set -uo pipefail

build=$(cd "$1" && pwd)
mode=${2:-quick}
hog=
[ "${3:-}" = --hog ] && hog=1
here=$(cd "$(dirname "$0")" && pwd)
program=$build/quillbox
owner_program=$(find "$build" -name quillbox_test_owner -type f -perm -u+x | head -n1)
case "$mode" in
quick) sequence_count=1000 pair_count=300 ;;
soak) sequence_count=10000 pair_count=1000 ;;
*)
    echo "usage: reliability.sh BUILD_DIR [quick|soak] [--hog]" >&2
    exit 2
    ;;
esac
[ -x "$program" ] && [ -n "$owner_program" ] || {
    echo "reliability.sh: $build lacks quillbox or quillbox_test_owner" >&2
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
cleanup() {
    local pid mount
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    # The programs had their working directories there: unmounted only once they are gone.
    for mount in "${mounts[@]}"; do umount "$mount" 2>/dev/null || umount -l "$mount"; done
    rm -rf "$tmp"
}
trap cleanup EXIT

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
# its pid once it runs (it says that there is no tray). False when it does not come up.
start_quillbox() {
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
file_count() { find "$1" -type f 2>/dev/null | wc -l; }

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
saved_exactly() { [ "$(grep -rlxF -- "$2" "$1" 2>/dev/null | wc -l)" -ge "$3" ]; }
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

# --- Cases. Each sets case_dir to the directory it starts Quillbox in.

# warm_up DIR COUNT: one copy, saved by each of the COUNT programs running in DIR, then removed. A
# program reports that it has no tray before its event loop runs; changes seen together after that are
# one change, as X keeps only the newest text, so copies made that early would be lost to it.
warm_up() {
    local text="warm-up $RANDOM"
    copy "$text"
    wait_until 20 saved_exactly "$1" "$text" "$2" || return 1
    grep -rlxF --null -- "$text" "$1" | xargs -0 rm -f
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

# Distinct copies 2 ms apart, each by a new owner, faster than a user pasting from a script would.
case_rapid_copies() {
    local count=$1 gap=2 prefix='連続コピー' pid owner_pid made report
    case_dir=$tmp/rapid
    mkdir -p "$case_dir"
    start_quillbox rapid "$case_dir" || { not_ok "[rapid copies] the program starts"; return; }
    pid=$started
    warm_up "$case_dir" 1 || { not_ok "[rapid copies] the program saves a first copy"; return; }
    make_copies rapid 'rapid copies' "$count" "$gap" "$prefix" || return
    # Not saved in time: the sorting below says which copies and why.
    settle "$case_dir" "$(sequence_text "$prefix" "$count")" 1 $((count / 20 + 30))
    end_owner "$owner_pid"
    report=$(losses "$case_dir/$(day)" 1 "$tmp/rapid.copies") ||
        { not_ok "[rapid copies] $count copies $gap ms apart ($made): $report"; end_program "$pid"; return; }
    running "$pid" || { not_ok "[rapid copies] the program runs on"; return; }
    stop_quillbox "$pid" || { not_ok "[rapid copies] the program ends cleanly on SIGTERM"; return; }
    ok "[rapid copies] $count copies $gap ms apart ($made): $report"
}

# A large copy handed over by INCR while new owners take the clipboard: each copy saved once, the large one
# byte for byte, none waiting for another.
case_large_then_quick() {
    local size=$((100 * 1024 * 1024)) prefix='大きな後' pid large_pid owner_pid made report big
    case_dir=$tmp/large
    mkdir -p "$case_dir"
    # Numbered lines: a piece lost, doubled or out of place changes the bytes.
    seq -f '%011.0f is a line of the large clip' $((size / 32 + 1)) | head -c "$size" >"$tmp/large.txt"
    start_quillbox large "$case_dir" || { not_ok "[large clip then quick copies] the program starts"; return; }
    pid=$started
    warm_up "$case_dir" 1 || { not_ok "[large clip then quick copies] the program saves a first copy"; return; }
    "$owner_program" --file "$tmp/large.txt" --log "$tmp/large-file.copies" >"$tmp/large-file-owner.log" 2>&1 &
    large_pid=$!
    pids+=("$large_pid")
    wait_until 30 grep -q '^owner' "$tmp/large-file-owner.log" ||
        { not_ok "[large clip then quick copies] the owner of the large copy takes the clipboard"; return; }
    sleep 0.15
    make_copies large 'large clip then quick copies' 5 100 "$prefix" || return
    settle "$case_dir" "$(sequence_text "$prefix" 5)" 1 60
    wait_until 60 has_file_of_size "$case_dir" "$size"
    settle "$case_dir" "$(sequence_text "$prefix" 5)" 1 1
    end_owner "$owner_pid"
    end_owner "$large_pid"
    report=$(losses "$case_dir/$(day)" 1 "$tmp/large-file.copies" "$tmp/large.copies") || {
        not_ok "[large clip then quick copies] a 100 MB copy, then 5 copies 100 ms apart: $report"
        end_program "$pid"
        return
    }
    # Saved or not is the sorting's to say; a file of its size must be the copy itself.
    big=$(find "$case_dir" -type f -size "${size}c")
    [ -z "$big" ] || { [ "$(printf '%s\n' "$big" | wc -l)" -eq 1 ] && cmp -s "$big" "$tmp/large.txt"; } ||
        { not_ok "[large clip then quick copies] the 100 MB copy is saved once, byte for byte (cmp)"; end_program "$pid"; return; }
    rm -f "$tmp/large.txt"
    running "$pid" || { not_ok "[large clip then quick copies] the program runs on"; return; }
    stop_quillbox "$pid" || { not_ok "[large clip then quick copies] the program ends cleanly on SIGTERM"; return; }
    ok "[large clip then quick copies] a 100 MB copy, then 5 copies 100 ms apart ($made): $report${big:+; the large one byte for byte}"
}

# The disk fills up: the failure is reported, the earlier clip is kept, and freed space is used again.
case_disk_full() {
    local pid day text why ms saved
    case_dir=$tmp/full
    mount_tmpfs "$case_dir" 256k || { skip "[disk full] cannot mount a tmpfs here: $why"; return; }
    start_quillbox full "$case_dir" || { not_ok "[disk full] the program starts"; return; }
    pid=$started
    day=$(day)
    copy_and_wait 'written before the disk filled' "$case_dir/$day/1.txt" >/dev/null ||
        { not_ok "[disk full] the first copy is saved"; return; }
    head -c 1M /dev/zero >"$case_dir/filler" 2>/dev/null
    if printf x >"$case_dir/probe" 2>/dev/null; then
        not_ok "[disk full] the tmpfs is full"
        return
    fi
    # ENOSPC is the system's own code for a full disk, 112 as on Windows.
    copy_reported full 'disk full' 'copied onto a full disk' 'I/O ｴﾗｰ (112).' || return
    [ "$(cat "$case_dir/$day/1.txt")" = 'written before the disk filled' ] ||
        { not_ok "[disk full] the earlier clip is intact"; return; }
    ok "[disk full] a copy onto a full disk is reported ($text); the program runs on; the earlier clip is intact"

    rm -f "$case_dir/filler"
    close_error_box || { not_ok "[disk full] OK closes the error report"; return; }
    copy 'copied once there was room again'
    wait_until 10 grep -rlx --null 'copied once there was room again' "$case_dir/$day" ||
        { not_ok "[disk full] the copy after space is freed is saved"; return; }
    saved=$(grep -rlx 'copied once there was room again' "$case_dir/$day" | xargs -n1 basename)
    [ "$(cat "$case_dir/$day/1.txt")" = 'written before the disk filled' ] ||
        { not_ok "[disk full] the earlier clip is still intact"; return; }
    stop_quillbox "$pid" || { not_ok "[disk full] the program ends cleanly on SIGTERM"; return; }
    ok "[disk full] once space is freed the next copy is saved (as $saved; the failed clip left: $(cd "$case_dir/$day" && for f in *; do [ "$f" = 1.txt ] || [ "$f" = "$saved" ] || printf '%s (%s bytes) ' "$f" "$(stat -c %s "$f")"; done))"
}

# A base directory that cannot be written: today's directory cannot be made, and then, made, cannot take
# a file. Each is reported; once writable again, the next copy is saved.
case_read_only() {
    local pid day text why n=0 step
    case_dir=$tmp/readonly
    mount_tmpfs "$case_dir" 1m || { skip "[read-only] cannot mount a tmpfs here: $why"; return; }
    mount -o remount,ro "$case_dir" || { skip "[read-only] cannot remount the tmpfs read-only"; return; }
    start_quillbox readonly "$case_dir" || { not_ok "[read-only] the program starts"; return; }
    pid=$started
    day=$(day)
    for step in "today's directory is missing" "today's directory exists"; do
        copy_reported readonly "read-only, $step" "copied while read-only: $step" 'ﾌｧｲﾙへのｱｸｾｽが拒否されました.' ||
            return
        [ "$(file_count "$case_dir")" -eq "$n" ] || { not_ok "[read-only, $step] nothing is written"; return; }
        mount -o remount,rw "$case_dir"
        close_error_box || { not_ok "[read-only, $step] OK closes the error report"; return; }
        n=$((n + 1))
        copy_and_wait "copied once writable: $step" "$case_dir/$day/$n.txt" >/dev/null ||
            { not_ok "[read-only, $step] once writable, the next copy is saved as $day/$n.txt"; return; }
        ok "[read-only, $step] a copy is reported ($text); the program runs on; once writable the next copy is saved as $day/$n.txt"
        mount -o remount,ro "$case_dir"
    done
    mount -o remount,rw "$case_dir"
    stop_quillbox "$pid" || not_ok "[read-only] the program ends cleanly on SIGTERM"
}

# A regular file has today's directory's name: reported and left alone; once it is gone, clips are
# saved in the directory made in its place.
case_file_in_the_way() {
    local pid day text
    case_dir=$tmp/in-the-way
    day=$(day)
    mkdir -p "$case_dir"
    printf 'a file, not a directory\n' >"$case_dir/$day"
    start_quillbox in-the-way "$case_dir" || { not_ok "[file in the way] the program starts"; return; }
    pid=$started
    copy_reported in-the-way 'file in the way' 'copied while a file is in the way' || return
    [ "$(cat "$case_dir/$day")" = 'a file, not a directory' ] ||
        { not_ok "[file in the way] the file in the way is left as it was"; return; }
    rm "$case_dir/$day"
    close_error_box || { not_ok "[file in the way] OK closes the error report"; return; }
    copy_and_wait 'copied once the file was gone' "$case_dir/$day/1.txt" >/dev/null ||
        { not_ok "[file in the way] once it is gone, the next copy is saved as $day/1.txt"; return; }
    stop_quillbox "$pid" || { not_ok "[file in the way] the program ends cleanly on SIGTERM"; return; }
    ok "[file in the way] a file named $day is reported ($text) and left alone; the program runs on; once it is gone the next copy is saved as $day/1.txt"
}

# An owner that fails while Quillbox asks it for its text: nothing is written, the wait for it ends
# (at once for a dying owner, after the bounded wait for a hung one), and the next copy is saved.
#   case_failing_owner NAME WHAT OWNER_MODE... : the owner runs as quillbox_test_owner OWNER_MODE... and
#   prints "owner", then, for --die-mid-incr, "died"; the copy is made once its last line is there.
case_failing_owner() {
    local name=$1 what=$2 pid day ms said
    shift 2
    case_dir=$tmp/$name
    mkdir -p "$case_dir"
    start_quillbox "$name" "$case_dir" || { not_ok "[$name owner] the program starts"; return; }
    pid=$started
    day=$(day)
    "$owner_program" "$@" >"$tmp/$name-owner.log" 2>&1 &
    pids+=($!)
    said=owner
    [ "$1" = --die-mid-incr ] && said=died
    wait_until 10 grep -q "^$said" "$tmp/$name-owner.log" ||
        { not_ok "[$name owner] the owner takes the clipboard (and says $said)"; return; }
    ms=$(copy_and_wait "copied after the $name owner" "$case_dir/$day/1.txt") ||
        { not_ok "[$name owner] the copy after it is saved as $day/1.txt"; return; }
    [ "$(file_count "$case_dir")" -eq 1 ] || { not_ok "[$name owner] its change writes nothing"; return; }
    running "$pid" || { not_ok "[$name owner] the program runs on"; return; }
    stop_quillbox "$pid" || { not_ok "[$name owner] the program ends cleanly on SIGTERM"; return; }
    ok "[$name owner] an owner that $what writes nothing; the next copy is saved ${ms} ms after it was made"
}

# Two copies of Quillbox in one directory with one settings file: each saves every copy handed to it, under
# a number of its own.
case_two_instances() {
    local count=$1 gap=2 prefix='二つ目' first second owner_pid made report
    case_dir=$tmp/two
    mkdir -p "$case_dir"
    start_quillbox two-a "$case_dir" || { not_ok "[two instances] the first program starts"; return; }
    first=$started
    start_quillbox two-b "$case_dir" || { not_ok "[two instances] the second program starts"; return; }
    second=$started
    warm_up "$case_dir" 2 || { not_ok "[two instances] both programs save a first copy"; return; }
    make_copies two 'two instances' "$count" "$gap" "$prefix" || return
    settle "$case_dir" "$(sequence_text "$prefix" "$count")" 2 $((count / 20 + 30))
    end_owner "$owner_pid"
    report=$(losses "$case_dir/$(day)" 2 "$tmp/two.copies") || {
        not_ok "[two instances] $count copies $gap ms apart ($made): $report"
        end_program "$first" "$second"
        return
    }
    running "$first" && running "$second" || { not_ok "[two instances] both programs run on"; return; }
    stop_quillbox "$first" && stop_quillbox "$second" ||
        { not_ok "[two instances] both programs end cleanly on SIGTERM"; return; }
    ok "[two instances] $count copies $gap ms apart ($made): $report, under numbers of their own"
}

suite_start=$(now_ms)
# The cases below are judged by clip_losses.py: first, it on made-up logs and files.
if report=$(/usr/bin/python3 "$here/clip_losses_test.py" 2>&1); then
    ok "[clip sorting] clip_losses.py puts each made-up copy in its class"
else
    not_ok "[clip sorting] clip_losses.py puts each made-up copy in its class: $report"
fi
if [ -n "$hog" ]; then
    yes >/dev/null &
    pids+=($!)
fi
case_rapid_copies "$sequence_count"
case_large_then_quick
case_disk_full
case_read_only
case_file_in_the_way
case_failing_owner hung 'never answers' --hang
case_failing_owner dying 'dies halfway through an INCR transfer' --die-mid-incr \
    'the text of an owner that dies halfway through handing it over'
case_two_instances "$pair_count"
echo "reliability: $passed passed, $failed failed, $skipped skipped ($mode${hog:+, beside a CPU hog}, $((($(now_ms) - suite_start) / 1000)) s)"
[ "$failed" -eq 0 ]
