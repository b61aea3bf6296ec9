#!/usr/bin/env bash
# One end-to-end run of Quillbox on an X server that is already up (DISPLAY set, nothing else on it):
#   scenario.sh xembed|sni BUILD_DIR
# xembed: a tray of the old kind (trayer) starts only after Quillbox, whose icon must then appear in it.
# sni: a StatusNotifierWatcher on the session bus (which must be private: dbus-run-session) is up first.
# Every step is checked as the user would see it; the first failure ends the run.
set -uo pipefail

kind=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program=$build/quillbox
owner_program=$(find "$build" -name quillbox_test_owner -type f -perm -u+x | head -n1)

tmp=$(mktemp -d)
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run
unset XDG_CONFIG_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$tmp/work"
chmod 700 "$XDG_RUNTIME_DIR"
# Qt's logical DPI, and so the forms' scale of 96/120 that the clicks below are computed with.
export QT_FONT_DPI=96
export QT_QPA_PLATFORM=xcb
# Only read by a Quillbox built with the sanitizers.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

pids=()
quillbox_pid=
cleanup() {
    for pid in "${pids[@]}" $quillbox_pid; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=../../../scripts/e2e-report.sh
. "$here/../../../scripts/e2e-report.sh"
# shellcheck source=../../../scripts/wait-until.sh
. "$here/../../../scripts/wait-until.sh"
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_visible_window() { [ -n "$(visible_window "$1")" ]; }
no_visible_window() { [ -z "$(visible_window "$1")" ]; }
# has_focus NAME: the keyboard goes to that window (set by Qt itself: there is no window manager).
has_focus() { [ -n "$(visible_window "$1")" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(visible_window "$1")" ]; }
count_quillbox_windows() { xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null | wc -l; }
more_quillbox_windows_than() { [ "$(count_quillbox_windows)" -gt "$1" ]; }
# click_design WINDOW X Y: a click at a point of the window's client area given in design pixels.
click_design() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove "$((X + ($2 * 4 + 2) / 5))" "$((Y + ($3 * 4 + 2) / 5))" click 1
}
quillbox_running() { kill -0 "$quillbox_pid" 2>/dev/null; }
quillbox_windows_back_to() { [ "$(count_quillbox_windows)" -le "$1" ]; }
# pick_design WINDOW X Y KEY...: opens the combo box at that design point and answers its list with the keys
# once the list is open (a window more of Quillbox's), then waits for it to close. A key that reached the
# closed box would change its choice itself, and Return would then press the dialog's default button.
pick_design() {
    local window=$1 x=$2 y=$3 before
    shift 3
    before=$(count_quillbox_windows)
    click_design "$window" "$x" "$y"
    wait_until 10 more_quillbox_windows_than "$before" || fail "a click on the combo box at ($x, $y) opens its list"
    xdotool key "$@"
    wait_until 10 quillbox_windows_back_to "$before" || fail "the keys $* close the combo box's list"
}

weekdays=(日 月 火 水 木 金 土)
day=$(date +%y%m%d)
day_with_weekday="$day(${weekdays[$(date +%w)]})"

# xdotool types a character the keyboard lacks by remapping a key just before pressing it, and a
# program that has not caught up with the new map drops that character now and then. The characters
# typed below get keys of their own before anything starts.
export LC_ALL=C.UTF-8
free_keys=($(xmodmap -pke | awk 'NF == 3 { print $2 }'))
typed=(メ モ 帳)
for i in "${!typed[@]}"; do
    xmodmap -e "keycode ${free_keys[$i]} = $(printf 'U%04X' "'${typed[$i]}")"
done

# --- The tray, and the program.
items=$tmp/sni-items
if [ "$kind" = sni ]; then
    /usr/bin/python3 "$here/sni_watcher.py" "$items" &
    pids+=($!)
    wait_until 10 test -e "$items" || fail "the StatusNotifierWatcher starts"
fi

cd "$tmp/work"
"$program" >"$tmp/quillbox.log" 2>&1 &
quillbox_pid=$!

if [ "$kind" = xembed ]; then
    wait_until 10 grep -q 'no system tray' "$tmp/quillbox.log" || fail "without a tray, the program says so"
    quillbox_running || fail "without a tray, the program runs on"
    ok "without a tray the program runs and says so"
    trayer --edge top --align right --widthtype request --height 24 --SetDockType false >"$tmp/trayer.log" 2>&1 &
    pids+=($!)
    wait_until 10 has_visible_window panel || fail "trayer starts"
    panel=$(visible_window panel)
    wait_until 10 sh -c "xwininfo -id $panel -tree | grep -q '\"quillbox\"'" || fail "the icon appears in the tray that came up late"
    ok "the icon appears in the tray that came up late"
    click_tray() {
        local X Y WIDTH HEIGHT SCREEN WINDOW
        # Two presses on the icon within Qt's double-click interval (400 ms) make a double click.
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$panel")"
        xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" click 1
    }
    icon_gone() { ! xwininfo -id "$panel" -tree | grep -q '"quillbox"'; }
else
    wait_until 10 test -s "$items" || fail "the icon registers with the StatusNotifierWatcher"
    read -r service path <"$items"
    tip=$(dbus-send --session --print-reply --dest="$service" "$path" org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierItem string:ToolTip)
    grep -q '"Quillbox"' <<<"$tip" || fail "the icon's tip is Quillbox (got: $tip)"
    ok "the icon is registered as a StatusNotifierItem with the tip Quillbox"
    click_tray() {
        xdotool mousemove 640 400
        dbus-send --session --type=method_call --dest="$service" "$path" org.kde.StatusNotifierItem.Activate \
            int32:640 int32:400
    }
    icon_gone() { ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:"$service" | grep -q 'boolean true'; }
fi
# open_menu: a press on the icon pops up the program's menu. Over D-Bus, now and then (a few runs in
# a hundred) Qt 6.4 starts the menu but never maps its window; a user would press again, and so does
# the test, saying so.
open_menu() {
    local before
    before=$(count_quillbox_windows)
    click_tray
    wait_until 3 more_quillbox_windows_than "$before" && return
    echo "# [$kind] the menu did not appear; pressing the icon again"
    xdotool key Escape
    click_tray
    wait_until 10 more_quillbox_windows_than "$before" && return
    echo "--- the program's windows:"
    xwininfo -root -tree | grep -F '("quillbox"'
    fail "a press on the icon pops up the menu"
}

# --- Copies, numbered.
latencies=()
for i in 1 2 3 4 5; do
    printf 'clip %s, コピー %s\n' "$i" "$i" >"$tmp/clip$i"
    ms=$(/usr/bin/python3 "$here/copy_and_wait.py" "$tmp/clip$i" "$tmp/work/$day/$i.txt") ||
        fail "copy $i is saved as $day/$i.txt"
    latencies+=("$ms")
done
ok "five copies are saved as $day/1.txt to 5.txt; ms from copy to closed file: ${latencies[*]}"

printf '日本語のテキスト\r\n二行目、CR LF で終わる\r\n' >"$tmp/japanese"
/usr/bin/python3 "$here/copy_and_wait.py" "$tmp/japanese" "$tmp/work/$day/6.txt" >/dev/null ||
    fail "UTF-8 Japanese with CR LF is saved byte for byte"
ok "UTF-8 Japanese with CR LF is saved byte for byte"

head -c $((5 * 1024 * 1024)) /dev/urandom | base64 -w 0 | head -c $((5 * 1024 * 1024)) >"$tmp/five-mib"
ms=$(/usr/bin/python3 "$here/copy_and_wait.py" "$tmp/five-mib" "$tmp/work/$day/7.txt" 30) ||
    fail "5 MiB are saved byte for byte"
ok "5 MiB are saved byte for byte (${ms} ms)"

# --- An owner that never answers costs one bounded wait; the copy after it is saved.
"$owner_program" --hang >"$tmp/owner.log" 2>&1 &
pids+=($!)
wait_until 10 grep -q owner "$tmp/owner.log" || fail "the hung owner takes the clipboard"
printf 'after the hung owner\n' >"$tmp/after-hung"
ms=$(/usr/bin/python3 "$here/copy_and_wait.py" "$tmp/after-hung" "$tmp/work/$day/8.txt") ||
    fail "the copy after a hung owner is saved"
[ "$(find "$tmp/work/$day" -type f | wc -l)" -eq 8 ] || fail "the hung owner's change writes nothing"
ok "a hung owner writes nothing and the next copy is saved (${ms} ms from that copy)"

# --- A password manager's copy, marked as not to be recorded, writes nothing; the next copy is saved.
"$owner_program" --secret 'hunter2 secret' >"$tmp/secret.log" 2>&1 &
secret_pid=$!
pids+=($secret_pid)
wait_until 10 grep -q owner "$tmp/secret.log" || fail "the password manager takes the clipboard"
sleep 0.5
kill "$secret_pid" 2>/dev/null
printf 'after the secret\n' >"$tmp/after-secret"
/usr/bin/python3 "$here/copy_and_wait.py" "$tmp/after-secret" "$tmp/work/$day/9.txt" >/dev/null ||
    fail "the copy after a marked one is saved as $day/9.txt"
[ "$(find "$tmp/work/$day" -type f | wc -l)" -eq 9 ] || fail "a copy marked x-kde-passwordManagerHint writes nothing"
grep -rq hunter2 "$tmp/work" && fail "the secret reached the disk"
ok "a copy marked x-kde-passwordManagerHint=secret is not saved; the next copy is"

# --- The settings dialog, from the tray menu.
open_menu
xdotool key Down Return
wait_until 10 has_visible_window 設定 || fail "設定 in the menu shows the settings dialog"
settings=$(visible_window 設定)
# Owned by the program's hidden window, as on Windows: transient for it, so no taskbar entry of its own.
xprop -id "$settings" WM_TRANSIENT_FOR | grep -q 'window id #' ||
    fail "the settings dialog is transient for the program's hidden window"
ok "the settings dialog is owned by the program's hidden window"
pick_design "$settings" 208 19 Down Return # ComboBox1: 980304 -> 980304(水)
pick_design "$settings" 208 59 Down Return # ComboBox2: 番号順(1,2,3,・・・) -> 自分で付ける
click_design "$settings" 149 100 # 設定完了!
wait_until 10 no_visible_window 設定 || fail "設定完了! hides the settings dialog"
registry=$HOME/.config/Quillbox/registry.reg
grep -A1 -F '[HKEY_CURRENT_USER\Software\Quillbox\Directory]' "$registry" | grep -qx '"DNumber"="1"' ||
    fail "the registry file holds DNumber 1"
grep -A1 -F '[HKEY_CURRENT_USER\Software\Quillbox\File]' "$registry" | grep -qx '"FNumber"="1"' ||
    fail "the registry file holds FNumber 1"
ok "980304(水) and 自分で付ける are saved in the registry file"

# --- The About box is modal; the tray menu goes on working, and asking for the box again is refused.
error_box_visible() {
    local window
    for window in $(xdotool search --onlyvisible --name '^quillbox$' 2>/dev/null); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q DIALOG && return 0
    done
    return 1
}
no_error_box() { ! error_box_visible; }
open_menu
xdotool key a
wait_until 10 has_visible_window 'Version Infomation' || fail "ﾊﾞｰｼｮﾝ情報(&A) shows the About box"
# Qt closes a popup when another window of its own becomes active: the box must be active first.
wait_until 10 has_focus 'Version Infomation' || fail "the About box becomes the active window"
open_menu
xdotool key a
wait_until 10 error_box_visible || fail "the menu works while the About box is modal, and asking again is refused"
xdotool key Return
wait_until 10 no_error_box || fail "OK closes the error report"
has_visible_window 'Version Infomation' || fail "the About box stays open after the error report"
click_design "$(visible_window 'Version Infomation')" 180 215 # OKButton
wait_until 10 no_visible_window 'Version Infomation' || fail "OK closes the About box"
ok "the tray menu works while the About box is modal; asking for it again gives the error report"

# --- Typed names; a copy made while the prompt is open gets a prompt of its own afterwards.
printf 'named clip\n' >"$tmp/named"
printf 'copied while the prompt was open\n' >"$tmp/during"
copy() { xclip -selection clipboard -i "$1" </dev/null >/dev/null 2>&1; }
copy "$tmp/named"
wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "a copy shows the file-name prompt, active"
copy "$tmp/during"
sleep 0.3
xdotool type --delay 20 'メモ帳'
xdotool key Return
wait_until 10 cmp -s "$tmp/named" "$tmp/work/$day_with_weekday/メモ帳.txt" ||
    fail "the typed name and Enter save $day_with_weekday/メモ帳.txt"
ok "the typed name and Enter save $day_with_weekday/メモ帳.txt"
wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "the copy made during the prompt asks for its name"
xdotool type --delay 20 'second'
xdotool key Return
wait_until 10 cmp -s "$tmp/during" "$tmp/work/$day_with_weekday/second.txt" ||
    fail "the copy made during the prompt is saved under its own name"
ok "the copy made during the prompt is saved under its own name"

# --- Prompts back to back: each copy is made as soon as the previous prompt has closed, and Enter and
# Tab (the focus entering OK) take the name alike, whichever key closed the prompt before.
keys=(Return Tab Return Tab Return Tab)
for i in "${!keys[@]}"; do
    name="back$i"
    printf 'back to back %s\n' "$i" >"$tmp/$name"
    copy "$tmp/$name"
    wait_until 10 has_focus 'ﾌｧｲﾙ名を付ける' || fail "copy $i made as the previous prompt closed shows the prompt, active"
    xdotool type --delay 20 "$name"
    xdotool key "${keys[$i]}"
    wait_until 10 no_visible_window 'ﾌｧｲﾙ名を付ける' ||
        fail "${keys[$i]} closes prompt $i, shown as the previous one closed"
    wait_until 10 cmp -s "$tmp/$name" "$tmp/work/$day_with_weekday/$name.txt" ||
        fail "${keys[$i]} in prompt $i, shown as the previous one closed, saves $day_with_weekday/$name.txt"
done
ok "${#keys[@]} prompts back to back, closed by ${keys[*]}, save each clip under its typed name"

# --- 閉じる(&C) ends the program with exit code 0 and takes the icon away.
open_menu
xdotool key c
check_clean_end

echo "$passed passed, 0 failed"
