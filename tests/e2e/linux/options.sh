#!/usr/bin/env bash
# The command line of the Linux build: options.sh BUILD_DIR, on an X server that is already up (DISPLAY set;
# run.sh gives it a private Xvfb).
# Each case of the table runs without a display and, where it says so, on the display; it checks the exit
# status, the one line expected on stdout or stderr (the other stream empty), and that nothing was created or
# changed in the directory it ran in or in HOME. Then Quillbox is started twice with -C and a copy must land
# in the directory it names: a relative one, and a user directory (xdg:DOCUMENTS/Quillbox) that a
# user-dirs.dirs moves to a Japanese folder name, which must be where xdg-user-dir says and be created 0700.
set -uo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program=$build/quillbox
source_dir=$(cd "$here/../../.." && pwd)
version=$(sed -n 's/^project(Quillbox VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
kind=options

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$tmp/work"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# Only read by a Quillbox built with the sanitizers.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
echo 'not a directory' >"$tmp/work/file"

quillbox_pid=
cleanup() {
    [ -n "$quillbox_pid" ] && kill "$quillbox_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=../../../scripts/e2e-report.sh
. "$here/../../../scripts/e2e-report.sh"
# shellcheck source=../../../scripts/wait-until.sh
. "$here/../../../scripts/wait-until.sh"

# Every file and directory under the run's directory and HOME, with its mode and size.
snapshot() { find "$tmp/work" "$HOME" -printf '%p %m %s\n' | sort; }

# where|arguments (shell words)|exit status|stdout or stderr|the line expected there (printf %b escapes).
# where: both, none (no display) or x11 (the display). An error on the command line wins over everything,
# a display is checked before a directory is used, and a directory is never created without one.
cases=(
    "both|--help|0|stdout|Usage: quillbox [-C DIR]"
    "both|-h|0|stdout|  -C, --directory <DIR>  Save the date directories under DIR instead of the"
    "both|--version|0|stdout|quillbox $version"
    "both|-v|0|stdout|quillbox $version"
    "both|-hv|0|stdout|Usage: quillbox [-C DIR]"
    "both|--bogus|2|stderr|quillbox: Unknown option 'bogus'."
    "both|-x|2|stderr|quillbox: Unknown option 'x'."
    "both|--bogus|2|stderr|Try 'quillbox --help' for more information."
    "both|--help --bogus|2|stderr|quillbox: Unknown option 'bogus'."
    "both|--directory|2|stderr|quillbox: Missing value after '--directory'."
    "both|clips|2|stderr|quillbox: unexpected argument 'clips'; a directory is given with -C DIR."
    "both|--version -- -C|2|stderr|quillbox: unexpected argument '-C'; a directory is given with -C DIR."
    "both|-C xdg:Documents/Quillbox|2|stderr|quillbox: cannot resolve the directory 'xdg:Documents/Quillbox': 'Documents' is not a user directory (DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, PUBLICSHARE, TEMPLATES or VIDEOS)"
    "none||2|stderr|quillbox: no X11 display: DISPLAY is not set. Start Quillbox inside a desktop session."
    "none|-C xdg:DOCUMENTS/Quillbox|2|stderr|quillbox: no X11 display: DISPLAY is not set. Start Quillbox inside a desktop session."
    "x11|-C missing|2|stderr|quillbox: cannot use the directory 'missing': No such file or directory"
    "x11|--directory=file|2|stderr|quillbox: cannot use the directory 'file': Not a directory"
    "x11|-Cfile|2|stderr|quillbox: cannot use the directory 'file': Not a directory"
    "x11|-C \$'caf\\xe9'|2|stderr|quillbox: cannot use the directory 'caf\\xe9': No such file or directory"
    "x11|-C ''|2|stderr|quillbox: cannot use the directory '': No such file or directory"
)
display=$DISPLAY
before=$(snapshot)
for row in "${cases[@]}"; do
    IFS='|' read -r where words expected_status stream line <<<"$row"
    eval "arguments=($words)"
    line=$(printf '%b' "$line")
    for mode in none x11; do
        [ "$where" = both ] || [ "$where" = "$mode" ] || continue
        label="quillbox $words ($([ "$mode" = none ] && echo 'no display' || echo 'on the display'))"
        if [ "$mode" = none ]; then unset DISPLAY; else export DISPLAY=$display; fi
        (cd "$tmp/work" && exec timeout 20 "$program" "${arguments[@]}") >"$tmp/stdout" 2>"$tmp/stderr"
        status=$?
        export DISPLAY=$display
        other=$([ "$stream" = stdout ] && echo stderr || echo stdout)
        [ "$status" -eq "$expected_status" ] || fail "$label exits $expected_status (got $status; stderr: $(cat "$tmp/stderr"))"
        LC_ALL=C grep -aqxF -- "$line" "$tmp/$stream" ||
            fail "$label prints on $stream the line: $line (got: $(cat "$tmp/$stream"))"
        [ ! -s "$tmp/$other" ] || fail "$label prints nothing on $other (got: $(cat "$tmp/$other"))"
        [ "$(snapshot)" = "$before" ] || fail "$label creates nothing: $(diff <(echo "$before") <(snapshot))"
        ok "$label: exit $expected_status, $stream as expected, nothing created"
    done
done

# start_and_copy NAME DIRECTORY ARGUMENTS...: starts Quillbox in the run's directory with the arguments, copies a
# text, and checks that it is saved as DIRECTORY/<date>/1.txt, then ends Quillbox with SIGTERM.
start_and_copy() {
    local name=$1 directory=$2 day_before day_after clip
    shift 2
    (cd "$tmp/work" && exec "$program" "$@") >"$tmp/quillbox.log" 2>&1 &
    quillbox_pid=$!
    wait_until 20 grep -q 'no system tray' "$tmp/quillbox.log" || fail "[$name] quillbox $* starts"
    printf 'copied %s\n' "$name" >"$tmp/$name"
    day_before=$(date +%y%m%d)
    xclip -selection clipboard -i "$tmp/$name" </dev/null >/dev/null 2>&1
    wait_until 10 sh -c 'ls "$1"/*/1.txt' sh "$directory" || fail "[$name] a copy is saved under $directory"
    day_after=$(date +%y%m%d)
    clip=$(ls "$directory"/*/1.txt)
    [ "$clip" = "$directory/$day_before/1.txt" ] || [ "$clip" = "$directory/$day_after/1.txt" ] ||
        fail "[$name] the copy is saved as $directory/$day_before/1.txt (got $clip)"
    wait_until 10 cmp -s "$tmp/$name" "$clip" || fail "[$name] $clip holds the copied text"
    kill "$quillbox_pid"
    wait "$quillbox_pid" || fail "[$name] quillbox ends with exit code 0 on SIGTERM"
    quillbox_pid=
    ok "[$name] quillbox $* saves a copy as ${clip#"$tmp"/}"
}

mkdir "$tmp/work/clips"
start_and_copy relative "$tmp/work/clips" -C clips

mkdir -p "$HOME/.config"
# As xdg-user-dirs-update writes it in a Japanese session.
printf '%s\n' '# written by xdg-user-dirs-update' 'XDG_DESKTOP_DIR="$HOME/デスクトップ"' \
    'XDG_DOCUMENTS_DIR="$HOME/ドキュメント"' >"$HOME/.config/user-dirs.dirs"
documents=$(xdg-user-dir DOCUMENTS)
[ "$documents" = "$HOME/ドキュメント" ] || fail "xdg-user-dir DOCUMENTS reads the test's user-dirs.dirs (got $documents)"
start_and_copy user-dir "$documents/Quillbox" --directory xdg:DOCUMENTS/Quillbox
for dir in "$documents" "$documents/Quillbox"; do
    mode=$(stat -c %a "$dir")
    [ "$mode" = 700 ] || fail "${dir#"$tmp"/} is created with mode 700 (got $mode)"
done
ok "the user directory named by xdg-user-dir and its Quillbox folder are created with mode 700"

echo "$passed passed, 0 failed"
