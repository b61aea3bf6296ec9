#!/usr/bin/env bash
# The crash-safety suite of the Linux build, on an optimised build as users run it, and an X server that is
# already up (DISPLAY set, nothing else on it): crash-safety.sh BUILD_DIR [CASE...]
#   tests/e2e/linux/with-xvfb.sh tests/e2e/linux/crash-safety.sh build/release
# Quillbox writes each clip to a hidden temporary (.quillbox-<hex>.tmp) in its date directory, flushes it and
# only then gives it its name in one step; seen from outside, a clip name must only ever show a whole clip.
# Each case starts Quillbox afresh in a directory of its own, with a temporary HOME:
#   - killed with SIGKILL at 13 moments of the save of a 200 MB copy (while its text is received, as its
#     temporary grows, while the whole temporary is flushed, just after it is named), and at 10 moments of
#     the saving of 1,000 copies 2 ms apart (after so many clips, mostly while the next one's temporary
#     exists), each moment picked from the progress seen (clip_progress.c polls the program's memory and
#     the directory every 0.2 ms): after each kill the directory holds nothing but N.txt, numbered from 1
#     without a gap, each the whole text of one copy (cmp for the large one), and hidden temporaries; the
#     next start and one more copy remove the temporaries the killed program left. A killed process loses
#     no byte it wrote (the kernel keeps them); what a power cut loses is tests/fake/CrashFileSystem.h's;
#   - a watcher reading the date directory every millisecond (clip_progress.c) while a 200 MB copy and 200
#     copies 2 ms apart are saved never sees a clip file shorter than it ends up;
#   - on an 8 MB tmpfs: a 12 MB copy, which fills the disk partway through its text, is reported and
#     leaves nothing, not even its temporary, once the error is reported, and the next copy is 1.txt
#     (reliability.sh's [disk full] copies onto a disk full beforehand); with typed names, an overwrite of
#     memo.txt by a 12 MB text, confirmed with OK, is reported and leaves the old memo.txt byte for byte;
#   - slow writes, with trayer as the tray: every write to a file under the case directory stalls 2 s
#     (slow_writes.c, preloaded; sockets, pipes and other files are not slowed). 4 copies made while the
#     first clip's write is stalled are all saved, numbered 1.txt up by copy order (sorted by
#     clip_losses.py), and the tray menu opens within 100 ms of a click on the icon while a write is
#     stalled: the suite's one time bound, measured from the XTest click to the menu's MapNotify
#     (menu_latency.c) and printed, beside the same click with no write under way.
# The cases on a tmpfs need root, and say "skip" where mounting is refused. The C helpers are compiled here
# with cc. CASE... (the cases' function names, e.g. case_slow_writes) runs only those. Like reliability.sh,
# a failing case does not end the run: every case reports, then the summary; what a case leaves running
# is ended before the next. The cases are in crash-safety-cases.sh; the steps they share with
# reliability.sh are in reliability-steps.sh.
set -uo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=reliability-steps.sh
. "$here/reliability-steps.sh"
begin_suite crash-safety.sh "$build"
# shellcheck source=crash-safety-cases.sh
. "$here/crash-safety-cases.sh"

tools=$tmp/tools
mkdir -p "$tools"
flags=(-std=c11 -O2 -Wall -Wextra -Werror)
cc "${flags[@]}" -o "$tools/clip_progress" "$here/clip_progress.c" &&
    cc "${flags[@]}" -shared -fPIC -o "$tools/slow_writes.so" "$here/slow_writes.c" -ldl &&
    cc "${flags[@]}" -o "$tools/menu_latency" "$here/menu_latency.c" -lxcb -lxcb-xtest || {
    echo "crash-safety.sh: cannot compile its helpers (cc, libxcb-xtest0-dev)" >&2
    exit 2
}

suite_start=$(now_ms)
# The 200 MB copy, in numbered lines: a piece lost, doubled or out of place changes the bytes.
big=$tmp/large.txt big_size=$((200 * 1024 * 1024))
seq -f '%011.0f is a line of the large clip' $((big_size / 32 + 1)) | head -c "$big_size" >"$big"

chosen=("${@:2}")
[ ${#chosen[@]} -gt 0 ] || chosen=(case_killed_large case_killed_copies case_watched case_larger_than_disk
    case_overwrite_larger_than_disk case_slow_writes)
for each in "${chosen[@]}"; do
    start=$(now_ms)
    "$each"
    echo "# $each: $((($(now_ms) - start) / 1000)) s"
    # What a failed case left running would take the next cases' copies too.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    pids=()
done
echo "crash safety: $passed passed, $failed failed, $skipped skipped ($((($(now_ms) - suite_start) / 1000)) s)"
[ "$failed" -eq 0 ]
