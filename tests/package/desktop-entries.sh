#!/usr/bin/env bash
# The installed desktop entries started as a desktop starts them, on an X server that is already up
# (tests/e2e/linux/with-xvfb.sh): desktop-entries.sh ROOT, where ROOT holds the unpacked .deb.
# Each entry runs its Exec line with the package's program, in the home directory (where a menu or the session
# starts it) of a fresh account that has no Documents folder yet. The first copy must land in
# ~/Documents/Quillbox/<date>/1.txt, both folders created 0700, and nothing in the home directory itself.
# Prints one "ok"/"FAIL" line per check.
set -uo pipefail
root=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/wait-until.sh
. "$here/../../scripts/wait-until.sh"

scratch=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR WAYLAND_DISPLAY QT_QPA_PLATFORM
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quillbox-package

check() {
    local description=$1
    shift
    if "$@"; then echo "ok   $description"; else echo "FAIL $description"; fi
}

for entry in usr/share/applications/org.example.Quillbox.desktop usr/share/quillbox/autostart/quillbox.desktop; do
    name=$(basename "$(dirname "$entry")")
    export HOME=$scratch/$name/home XDG_RUNTIME_DIR=$scratch/$name/run
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    exec_line=$(sed -n 's/^Exec=//p' "$root/$entry")
    # The entries quote nothing and pass no field codes (%f, %u...), so the line splits at its spaces.
    read -ra words <<<"$exec_line"
    check "$entry: Exec has neither quotes nor field codes ($exec_line)" test -n "${exec_line##*[%\"\']*}"
    (cd "$HOME" && exec "$root/usr/bin/${words[0]}" "${words[@]:1}") >"$scratch/$name.log" 2>&1 &
    pid=$!
    if ! wait_until 20 grep -q 'no system tray' "$scratch/$name.log"; then
        echo "FAIL $entry: the program starts as Exec says ($(cat "$scratch/$name.log"))"
        continue
    fi
    printf 'copied from the %s entry\n' "$name" >"$scratch/$name.clip"
    day_before=$(date +%y%m%d)
    xclip -selection clipboard -i "$scratch/$name.clip" </dev/null >/dev/null 2>&1
    clips=$HOME/Documents/Quillbox
    wait_until 10 sh -c 'ls "$1"/*/1.txt' sh "$clips"
    day_after=$(date +%y%m%d)
    clip=$(ls "$clips"/*/1.txt 2>/dev/null)
    check "$entry: the first copy is saved as ~/Documents/Quillbox/$day_before/1.txt (got ${clip#"$HOME"/})" \
        test "$clip" = "$clips/$day_before/1.txt" -o "$clip" = "$clips/$day_after/1.txt"
    check "$entry: the clip holds the copied text" wait_until 10 cmp -s "$scratch/$name.clip" "$clip"
    check "$entry: ~/Documents and ~/Documents/Quillbox are created with mode 700" \
        test "$(stat -c %a "$HOME/Documents" "$clips" 2>&1 | tr '\n' ' ')" = "700 700 "
    check "$entry: the home directory gets no date directory ($(ls "$HOME" | tr '\n' ' '))" \
        test "$(ls "$HOME")" = Documents
    kill "$pid"
    wait "$pid"
    status=$?
    pid=
    check "$entry: the program ends with exit code 0 on SIGTERM (got $status)" test "$status" -eq 0
done
