#!/usr/bin/env bash
# One end-to-end run of Quillbox in a Wayland session that is already up (WAYLAND_DISPLAY and SWAYSOCK
# set, no X11 display, a private D-Bus session bus: with-sway.sh and dbus-run-session):
#   scenario.sh BUILD_DIR
# Quillbox never has the focus when a copy is made by another client, except where a step says so.
# Every step is checked as the user would see it; the first failure ends the run.
set -uo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program=$build/quillbox
source_program=$(find "$build" -name quillbox_test_wl_source -type f -perm -u+x | head -n1)

tmp=$(mktemp -d)
export HOME=$tmp/home
unset XDG_CONFIG_HOME QT_QPA_PLATFORM
mkdir -p "$HOME" "$tmp/work"
# Only read by a Quillbox built with the sanitizers.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LC_ALL=C.UTF-8
# sway draws the window borders. Without this Qt's Wayland plugin loads Mesa's EGL just to decide on
# drawing its own, and Mesa's driver keeps an allocation to the end whose stack no suppression can name.
export QT_WAYLAND_DISABLE_WINDOWDECORATION=1

pids=()
quillbox_pid=
cleanup() {
    for pid in "${pids[@]}" $quillbox_pid; do kill "$pid" 2>/dev/null; done
    pkill -u "$(id -u)" -x wl-copy 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

kind=wayland
# shellcheck source=../../../scripts/e2e-report.sh
. "$here/../../../scripts/e2e-report.sh"
# shellcheck source=../../../scripts/wait-until.sh
. "$here/../../../scripts/wait-until.sh"
# Windows as sway shows them: "NAME<TAB>FOCUSED" for each mapped window of the tree.
windows() { swaymsg -t get_tree -r | /usr/bin/python3 "$here/sway_windows.py"; }
has_window() { windows | cut -f1 | grep -qxF "$1"; }
no_window() { ! has_window "$1"; }
has_focus() { windows | grep -qxF "$1	true"; }
quillbox_running() { kill -0 "$quillbox_pid" 2>/dev/null; }
files_in() { find "$1" -type f 2>/dev/null | wc -l; }
# copy FILE [TYPE]: another client copies the file's bytes, and goes on serving them until replaced.
copy() { wl-copy ${2:+--type "$2"} <"$1" >/dev/null 2>&1; }
# copy_and_wait FILE CLIP [SECONDS]: copies and waits until CLIP holds exactly the file's bytes.
copy_and_wait() {
    copy "$1" && wait_until "${3:-10}" cmp -s "$1" "$2"
}

weekdays=(日 月 火 水 木 金 土)
day=$(date +%y%m%d)
day_with_weekday="$day(${weekdays[$(date +%w)]})"

# --- A keyboard, the tray, and the program.
# Typing goes through a virtual keyboard (wtype). The headless seat has no keyboard of its own, and a
# seat that gains and loses its only keyboard with each wtype makes Qt drop its keyboard and close its
# popup menu; one virtual keyboard that stays for the whole run keeps the seat's keyboard.
wtype -s 3600000 &
pids+=($!)
wait_until 10 sh -c 'swaymsg -t get_seats | grep -q "\"capabilities\": [2367]"' || fail "the seat gets a keyboard"
items=$tmp/sni-items
/usr/bin/python3 "$here/../linux/sni_watcher.py" "$items" &
pids+=($!)
wait_until 10 test -e "$items" || fail "the StatusNotifierWatcher starts"

cd "$tmp/work"
"$program" >"$tmp/quillbox.log" 2>&1 &
quillbox_pid=$!
wait_until 10 grep -q 'watching the clipboard through Wayland data-control (zwlr_data_control_manager_v1 version 2)' \
    "$tmp/quillbox.log" || fail "the program says it watches through zwlr_data_control_manager_v1 version 2"
ok "the program says once that it watches through zwlr_data_control_manager_v1 version 2"

wait_until 10 test -s "$items" || fail "the icon registers with the StatusNotifierWatcher"
read -r service path <"$items"
tip=$(dbus-send --session --print-reply --dest="$service" "$path" org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:ToolTip)
grep -q '"Quillbox"' <<<"$tip" || fail "the icon's tip is Quillbox (got: $tip)"
ok "the icon is registered as a StatusNotifierItem with the tip Quillbox"
[ -z "$(windows)" ] || fail "the program shows no window (got: $(windows))"

click_tray() {
    dbus-send --session --type=method_call --dest="$service" "$path" org.kde.StatusNotifierItem.Activate \
        int32:640 int32:400
}
icon_gone() { ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:"$service" | grep -q 'boolean true'; }

# --- Copies, numbered, byte for byte.
for i in 1 2 3 4 5; do
    printf 'clip %s, コピー %s\n' "$i" "$i" >"$tmp/clip$i"
    copy_and_wait "$tmp/clip$i" "$tmp/work/$day/$i.txt" || fail "copy $i is saved as $day/$i.txt"
done
ok "five copies are saved as $day/1.txt to 5.txt"

printf '日本語のテキスト\r\n二行目、CR LF で終わる\r\n' >"$tmp/japanese"
copy_and_wait "$tmp/japanese" "$tmp/work/$day/6.txt" || fail "UTF-8 Japanese with CR LF is saved byte for byte"
ok "UTF-8 Japanese with CR LF is saved byte for byte"

head -c $((5 * 1024 * 1024)) /dev/urandom | base64 -w 0 | head -c $((5 * 1024 * 1024)) >"$tmp/five-mib"
copy_and_wait "$tmp/five-mib" "$tmp/work/$day/7.txt" 30 || fail "5 MiB are saved byte for byte"
ok "5 MiB are saved byte for byte"

# --- A picture without text leaves no trace; the next copy takes the next number.
/usr/bin/python3 "$here/png.py" >"$tmp/picture.png"
copy "$tmp/picture.png" image/png || fail "the picture is copied"
printf 'after the picture\n' >"$tmp/after-picture"
copy_and_wait "$tmp/after-picture" "$tmp/work/$day/8.txt" || fail "the copy after a picture is saved as $day/8.txt"
[ "$(files_in "$tmp/work")" -eq 8 ] || fail "a picture-only copy writes nothing"
ok "a picture-only copy writes nothing; the next copy is saved as $day/8.txt"

# --- A source that never writes nor closes its pipe costs one bounded wait; the copy after it is saved.
"$source_program" --hang >"$tmp/hang.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q '^asked text/plain;charset=utf-8$' "$tmp/hang.log" || fail "the hung source is asked for its text"
printf 'after the hung source\n' >"$tmp/after-hung"
copy_and_wait "$tmp/after-hung" "$tmp/work/$day/9.txt" || fail "the copy after a hung source is saved"
[ "$(files_in "$tmp/work")" -eq 9 ] || fail "the hung source's copy writes nothing"
ok "a source that never writes nor closes its pipe writes nothing, and the next copy is saved"

# --- A password manager's copy, marked as not to be recorded, is never read; the next copy is saved.
"$source_program" --secret 'hunter2 secret' >"$tmp/secret.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q '^asked x-kde-passwordManagerHint$' "$tmp/secret.log" ||
    fail "the marker of the password manager's copy is read"
printf 'after the secret\n' >"$tmp/after-secret"
copy_and_wait "$tmp/after-secret" "$tmp/work/$day/10.txt" || fail "the copy after a marked one is saved as $day/10.txt"
[ "$(files_in "$tmp/work")" -eq 10 ] || fail "a copy marked x-kde-passwordManagerHint writes nothing"
grep -rq hunter2 "$tmp/work" && fail "the secret reached the disk"
grep -v '^asked x-kde-passwordManagerHint$' "$tmp/secret.log" | grep -q '^asked' &&
    fail "the marked copy's text was asked for: $(cat "$tmp/secret.log")"
ok "a copy marked x-kde-passwordManagerHint=secret is never read nor saved; the next copy is"

# --- Copies back to back, each made as soon as the previous one has been read: all saved, in order, once.
"$source_program" --sequence 20 'rapid copy' >"$tmp/sequence.log" 2>&1 &
sequence_pid=$!
pids+=($sequence_pid)
wait_until 30 grep -q '^served 20$' "$tmp/sequence.log" || fail "20 copies back to back are read (got: $(tail -n 3 "$tmp/sequence.log"))"
# Read again at every poll: a clip's file appears only once it is written whole and flushed.
holds() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }
for i in $(seq 20); do
    wait_until 10 holds "$tmp/work/$day/$((10 + i)).txt" "rapid copy $i" ||
        fail "copy $i of 20 back to back is saved once, in order, as $day/$((10 + i)).txt"
done
kill "$sequence_pid" 2>/dev/null
files_are() { [ "$(files_in "$1")" -eq "$2" ]; }
wait_until 10 files_are "$tmp/work" 30 || fail "20 copies back to back give 20 files"
ok "20 copies back to back, each made once the previous one was read, are saved once each, in order"

# --- A burst of copies, none waiting for anything: a copy replaced before it could be read is lost
# (the compositor keeps no replaced source's data), but none is saved twice, the order holds and the
# last is saved.
for i in $(seq 10); do wl-copy "burst $i" >/dev/null 2>&1; done
newest_clip_is() { grep -qx "$1" "$tmp/work/$day/$(files_in "$tmp/work").txt"; }
wait_until 10 newest_clip_is 'burst 10' || fail "the last copy of a burst is saved"
saved=()
for ((n = 31; n <= $(files_in "$tmp/work"); n++)); do saved+=("$(cat "$tmp/work/$day/$n.txt")"); done
last=0
for text in "${saved[@]}"; do
    k=${text#burst }
    [ "$k" -gt "$last" ] || fail "a burst of copies is saved in order, none twice (got: ${saved[*]})"
    last=$k
done
ok "a burst of 10 copies: ${#saved[@]} saved in order, none twice, the last one saved ($((10 - ${#saved[@]})) replaced before they could be read)"

# --- The settings dialog, from the tray menu, by the keyboard alone.
# open_menu: a press on the icon pops up the program's menu, which gets the keyboard.
open_menu() {
    click_tray
    wait_until 10 has_focus quillbox || fail "a press on the icon pops up the menu (windows: $(windows))"
}
open_menu
wtype -k Down -k Return
wait_until 10 has_focus 設定 || fail "設定 in the menu shows the settings dialog, active"
# The focus starts on 設定完了!; Tab goes on to ｷｬﾝｾﾙ, ComboBox1 and ComboBox2, then back to 設定完了!.
wtype -k Tab -k Tab -k Down -k Tab -k Down -k Tab -k space
wait_until 10 no_window 設定 || fail "設定完了! hides the settings dialog"
registry=$HOME/.config/Quillbox/registry.reg
grep -A1 -F '[HKEY_CURRENT_USER\Software\Quillbox\Directory]' "$registry" | grep -qx '"DNumber"="1"' ||
    fail "the registry file holds DNumber 1"
grep -A1 -F '[HKEY_CURRENT_USER\Software\Quillbox\File]' "$registry" | grep -qx '"FNumber"="1"' ||
    fail "the registry file holds FNumber 1"
ok "980304(水) and 自分で付ける, chosen by the keyboard in the settings dialog, are saved in the registry file"

# --- Typed names. A copy made while the prompt is open gets a prompt of its own afterwards; a copy made
# in the prompt's own edit box is the program's own and gets none.
printf 'named clip\n' >"$tmp/named"
printf 'copied while the prompt was open\n' >"$tmp/during"
printf 'copied after the own copy\n' >"$tmp/final"
copy "$tmp/named"
wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "a copy shows the file-name prompt, active"
copy "$tmp/during"
wtype 'メモ帳'
wtype -M ctrl -k a -k c -m ctrl
wtype -k Return
wait_until 10 cmp -s "$tmp/named" "$tmp/work/$day_with_weekday/メモ帳.txt" ||
    fail "the typed name and Enter save $day_with_weekday/メモ帳.txt"
ok "the typed name and Enter save $day_with_weekday/メモ帳.txt"
wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "the copy made during the prompt asks for its name"
wtype 'second'
wtype -k Return
wait_until 10 cmp -s "$tmp/during" "$tmp/work/$day_with_weekday/second.txt" ||
    fail "the copy made during the prompt is saved under its own name"
ok "the copy made during the prompt is saved under its own name"
# Results come in the order of the copies: had the copy in the edit box been taken, its prompt would
# come before this one, and its text would be saved here.
copy "$tmp/final"
wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "the copy after the own copy asks for its name"
wtype 'third'
wtype -k Return
wait_until 10 cmp -s "$tmp/final" "$tmp/work/$day_with_weekday/third.txt" ||
    fail "a copy in the prompt's edit box is not taken: the next prompt is the next copy's"
[ "$(files_in "$tmp/work/$day_with_weekday")" -eq 3 ] || fail "three prompts give three files"
ok "a copy made in the prompt's own edit box is not taken; the next copy gets the next prompt"

# --- 閉じる(&C) ends the program with exit code 0 and takes the icon away.
open_menu
wtype -k c
check_clean_end

echo "$passed passed, 0 failed"
