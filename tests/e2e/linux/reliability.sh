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
# The cases are in reliability-cases.sh, the steps they are made of in reliability-steps.sh.
set -uo pipefail

build=$(cd "$1" && pwd)
mode=${2:-quick}
hog=
[ "${3:-}" = --hog ] && hog=1
here=$(cd "$(dirname "$0")" && pwd)
case "$mode" in
quick) sequence_count=1000 pair_count=300 ;;
soak) sequence_count=10000 pair_count=1000 ;;
*)
    echo "usage: reliability.sh BUILD_DIR [quick|soak] [--hog]" >&2
    exit 2
    ;;
esac
# shellcheck source=reliability-steps.sh
. "$here/reliability-steps.sh"
begin_suite reliability.sh "$build"
# shellcheck source=reliability-cases.sh
. "$here/reliability-cases.sh"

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
