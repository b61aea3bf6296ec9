# shellcheck shell=bash
# Sourced by crash-safety.sh: its cases, each a function that starts Quillbox in a directory of its own and
# reports with ok, not_ok or skip (reliability-steps.sh), and the steps only they use. Each sets case_dir
# to the directory it starts Quillbox in, and dir to today's directory there.

# --- What a date directory holds.

# The texts of the copies made: copy I of `quillbox_test_owner --sequence COUNT GAP PREFIX` carries
# sequence_text PREFIX I, for I up to sequences[PREFIX]; big_rounds copies carried the bytes of $big.
declare -A sequences=() checked_stamp=() checked_copy=()
big_rounds=0

# match_copy TEXT: sets $copy to "PREFIX I" when TEXT is, byte for byte, the text of copy I of a prefix of
# $sequences; false otherwise.
match_copy() {
    local text=$1 prefix i dots
    [[ $text =~ ^(.+)\ ([1-9][0-9]*)(\.*)$ ]] || return 1
    prefix=${BASH_REMATCH[1]} i=${BASH_REMATCH[2]}
    [ -n "${sequences[$prefix]:-}" ] && [ "$i" -le "${sequences[$prefix]}" ] || return 1
    printf -v dots '%*s' $((i % 50)) ''
    [ "$text" = "$prefix $i${dots// /.}" ] || return 1
    copy="$prefix $i"
}

# clips_whole DIR: DIR holds nothing but clip files, N.txt numbered from 1 without a gap, and hidden
# temporaries (.quillbox-<16 hex digits>.tmp), and every clip file is the whole text of one copy: the bytes
# of $big (cmp), or the text of one copy of $sequences, none of those twice. Sets $clip_count, $big_count
# and $temporaries; false, with $problem saying why, otherwise. A clip file found whole is not read again
# while its size and time stay the same.
clips_whole() {
    local dir=$1 type size stamp name path copy text max=0
    local -A holder=()
    clip_count=0 big_count=0 temporaries=0 problem=
    [ -d "$dir" ] || return 0
    while IFS=/ read -r type size stamp name; do
        if [ "$type" = f ] && [[ $name =~ ^\.quillbox-[0-9a-f]{16}\.tmp$ ]]; then
            temporaries=$((temporaries + 1))
            continue
        fi
        if [ "$type" != f ] || ! [[ $name =~ ^([1-9][0-9]*)\.txt$ ]]; then
            problem="$name is neither a clip file nor a temporary"
            return 1
        fi
        clip_count=$((clip_count + 1))
        [ "${BASH_REMATCH[1]}" -le "$max" ] || max=${BASH_REMATCH[1]}
        path=$dir/$name
        if [ "${checked_stamp[$path]:-}" != "$size/$stamp" ]; then
            if [ "$size" -eq "$big_size" ]; then
                cmp -s "$path" "$big" || { problem="$name is as long as the 200 MB clip but not its bytes"; return 1; }
                copy=big
            else
                text=
                [ "$size" -gt 4096 ] || IFS= read -r -d '' text <"$path"
                match_copy "$text" || { problem="$name ($size bytes) is no copy's whole text: ${text:0:80}"; return 1; }
            fi
            checked_stamp[$path]="$size/$stamp"
            checked_copy[$path]=$copy
        fi
        copy=${checked_copy[$path]}
        if [ "$copy" = big ]; then
            big_count=$((big_count + 1))
        else
            [ -z "${holder[$copy]:-}" ] || { problem="copy \"$copy\" is saved twice: ${holder[$copy]}, $name"; return 1; }
            holder[$copy]=$name
        fi
    done < <(find "$dir" -mindepth 1 -maxdepth 1 -printf '%y/%s/%T@/%f\n')
    [ "$max" -eq "$clip_count" ] || { problem="$clip_count clip files, not 1.txt to $clip_count.txt"; return 1; }
    [ "$big_count" -le "$big_rounds" ] ||
        { problem="$big_count files hold the 200 MB clip, copied $big_rounds times"; return 1; }
}

# only_date_directory: $case_dir holds today's directory and nothing else.
only_date_directory() { [ "$(ls -A "$case_dir")" = "$(basename "$dir")" ]; }
holds() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }
# join_by SEPARATOR ITEM...
join_by() {
    local separator=$1 first=$2
    shift 2
    printf '%s' "$first" "${@/#/$separator}"
}

# --- Killing Quillbox.

# start_again NAME LABEL PREFIX: starts Quillbox ($pid) in $case_dir afresh, and makes one copy (PREFIX 1.,
# by the test owner), which must be saved as the next number; by then no temporary may be left in $dir: a
# save clears those of its directory that a killed program left. Adds those it saw go to $removed.
start_again() {
    local name=$1 label=$2 prefix=$3 before next owner
    clips_whole "$dir" || { not_ok "[$label] before the start: $problem"; return 1; }
    before=$temporaries next=$((clip_count + 1))
    start_quillbox "$name" "$case_dir" || { not_ok "[$label] the program starts (again)"; return 1; }
    pid=$started
    sequences[$prefix]=1
    "$owner_program" --sequence 1 0 "$prefix" >"$tmp/$name-owner.log" 2>&1 &
    owner=$!
    pids+=("$owner")
    wait_until 20 holds "$dir/$next.txt" "$(sequence_text "$prefix" 1)" || {
        not_ok "[$label] a copy after the start is saved as $next.txt"
        end_owner "$owner"
        return 1
    }
    end_owner "$owner"
    clips_whole "$dir" || { not_ok "[$label] after a start and a copy: $problem"; return 1; }
    [ "$temporaries" -eq 0 ] || {
        not_ok "[$label] a start and a copy remove the $before temporaries a killed program left ($temporaries are left)"
        return 1
    }
    removed=$((removed + before))
}

# kill_at NAME LABEL SIZE MOMENT COMMAND...: runs COMMAND (the copies) in the background while clip_progress
# kills $pid at MOMENT of its saving into $dir (a clip of SIZE bytes, see clip_progress.c), then ends COMMAND
# and checks $dir (clips_whole, and nothing beside it in $case_dir). Sets $moment to what clip_progress saw.
kill_at() {
    local name=$1 label=$2 size=$3 at=$4 killer copier status
    shift 4
    "$tools/clip_progress" kill "$pid" "$dir" "$size" "$at" 60 >"$tmp/moment" 2>&1 &
    killer=$!
    pids+=("$killer")
    wait_until 10 grep -q '^watching' "$tmp/moment" || { not_ok "[$label] clip_progress watches $dir"; return 1; }
    "$@" >"$tmp/$name-copies.log" 2>&1 &
    copier=$!
    pids+=("$copier")
    wait "$killer"
    status=$?
    moment=$(tail -n 1 "$tmp/moment")
    wait "$pid" 2>/dev/null
    end_owner "$copier"
    [ "$status" -eq 0 ] || { not_ok "[$label] killed at $at: $moment"; return 1; }
    clips_whole "$dir" || { not_ok "[$label] killed at $at ($moment): $problem"; return 1; }
    only_date_directory || { not_ok "[$label] killed at $at ($moment): $case_dir holds more than $(basename "$dir")"; return 1; }
}

# A 200 MB clip, killed at each stage of its save: while its text is received, as its temporary grows,
# while the whole temporary is flushed, just after it is named.
case_killed_large() {
    local label='killed during a 200 MB clip' moments=(held:2 held:35 held:70 written:0 written:10 written:25
        written:40 written:55 written:70 written:85 written:97 written:100 named)
    local round pid moment seen=() removed=0
    case_dir=$tmp/killed-large dir=$tmp/killed-large/$(day)
    mkdir -p "$case_dir"
    for round in "${!moments[@]}"; do
        start_again killed-large "$label" "started again $round" || return
        big_rounds=$((big_rounds + 1))
        kill_at killed-large "$label" "$big_size" "${moments[$round]}" "$owner_program" --file "$big" || return
        seen+=("$moment")
    done
    start_again killed-large "$label" 'started after the last kill' || return
    stop_quillbox "$pid" || { not_ok "[$label] the program ends cleanly on SIGTERM"; return; }
    ok "[$label] killed ${#moments[@]} times, at: $(join_by ', ' "${seen[@]}"); each time every N.txt was whole ($big_count of them the 200 MB clip), nothing but N.txt and temporaries; the $removed temporaries left went with the next start and copy"
    rm -rf "$case_dir"
}

# 1,000 copies 2 ms apart, killed after so many clips, mostly while the next one's temporary exists.
case_killed_copies() {
    local label='killed during 1,000 copies' moments=(clips:0+temporary clips:1 clips:50+temporary
        clips:120+temporary clips:200+temporary clips:300+temporary clips:400+temporary clips:500+temporary
        clips:600+temporary clips:650+temporary)
    local round pid moment seen=() removed=0 prefix
    case_dir=$tmp/killed-copies dir=$tmp/killed-copies/$(day)
    mkdir -p "$case_dir"
    for round in "${!moments[@]}"; do
        start_again killed-copies "$label" "started again $round" || return
        prefix="killed $round"
        sequences[$prefix]=1000
        kill_at killed-copies "$label" 0 "${moments[$round]}" "$owner_program" --sequence 1000 2 "$prefix" || return
        # "after N clips[, the next one's temporary there]" as N, or N+ with the temporary.
        moment=${moment#after }
        seen+=("${moment%% clips*}$([[ $moment == *temporary* ]] && echo +)")
    done
    start_again killed-copies "$label" 'started after the last kill' || return
    stop_quillbox "$pid" || { not_ok "[$label] the program ends cleanly on SIGTERM"; return; }
    ok "[$label] killed ${#moments[@]} times, after ${seen[*]} clips (+: while the next one's temporary was there); each time every N.txt was one copy's whole text ($clip_count in all), nothing but N.txt and temporaries; the $removed temporaries left went with the next start and copy"
}

# A directory read every millisecond while a 200 MB clip and 200 small ones are saved: a clip file is only
# ever seen at its final size.
case_watched() {
    local label='watched every millisecond' pid watcher big_owner owner_pid made stats short seen name smallest
    local size count=0
    case_dir=$tmp/watched dir=$tmp/watched/$(day)
    mkdir -p "$case_dir"
    start_quillbox watched "$case_dir" || { not_ok "[$label] the program starts"; return; }
    pid=$started
    warm_up "$case_dir" 1 || { not_ok "[$label] the program saves a first copy"; return; }
    "$tools/clip_progress" watch "$dir" >"$tmp/watched.sizes" 2>&1 &
    watcher=$!
    pids+=("$watcher")
    wait_until 10 grep -q '^watching' "$tmp/watched.sizes" || { not_ok "[$label] the watcher starts"; return; }
    "$owner_program" --file "$big" >"$tmp/watched-large-owner.log" 2>&1 &
    big_owner=$!
    pids+=("$big_owner")
    wait_until 30 grep -q '^owner' "$tmp/watched-large-owner.log" ||
        { not_ok "[$label] the owner of the 200 MB copy takes the clipboard"; return; }
    # While the large text is still on its way: the small copies are taken while it is received and written.
    make_copies watched "$label" 200 2 '見張り' || return
    wait_until 60 has_file_of_size "$dir" "$big_size" || { not_ok "[$label] the 200 MB copy is saved"; end_program "$pid"; return; }
    settle "$dir" "$(sequence_text '見張り' 200)" 1 30 ||
        { not_ok "[$label] the last small copy is saved"; end_program "$pid"; return; }
    kill "$watcher"
    wait "$watcher"
    end_owner "$owner_pid"
    end_owner "$big_owner"
    stats=$(head -n 2 "$tmp/watched.sizes" | tail -n 1)
    short=()
    while read -r name smallest _; do
        count=$((count + 1))
        size=$(stat -c %s "$dir/$name" 2>/dev/null) || size=gone
        [ "$smallest" = "$size" ] || short+=("$name (seen at $smallest bytes, now $size)")
    done < <(tail -n +3 "$tmp/watched.sizes")
    seen=$(awk 'NR > 2 && $2 == '"$big_size"' { print $3 }' "$tmp/watched.sizes")
    [ -n "$seen" ] || { not_ok "[$label] the watcher saw the 200 MB clip file ($stats)"; end_program "$pid"; return; }
    [ ${#short[@]} -eq 0 ] || {
        not_ok "[$label] ${#short[@]} clip files seen shorter than they end up, among them: $(join_by ', ' "${short[@]:0:5}") ($stats)"
        end_program "$pid"
        return
    }
    stop_quillbox "$pid" || { not_ok "[$label] the program ends cleanly on SIGTERM"; return; }
    ok "[$label] a 200 MB copy and 200 copies 2 ms apart ($made): $count clip files seen, none shorter than it ends up, the large one $seen times ($stats)"
    rm -rf "$case_dir"
}

# A copy larger than the disk it is saved to: unlike reliability.sh's [disk full], which copies onto a disk
# full already, its own text fills the disk partway through the write. Nothing of it may be left once the
# error is reported, and it takes no number.
case_larger_than_disk() {
    local label='larger than the disk' pid text why left
    case_dir=$tmp/larger dir=$tmp/larger/$(day)
    mount_tmpfs "$case_dir" 8m || { skip "[$label] cannot mount a tmpfs here: $why"; return; }
    start_quillbox larger "$case_dir" || { not_ok "[$label] the program starts"; return; }
    pid=$started
    copy_reported larger "$label" "$(head -c 9M /dev/urandom | base64 -w 0)" 'I/O ｴﾗｰ (112).' || return
    left=$(ls -A "$dir" 2>/dev/null)
    [ -z "$left" ] || { not_ok "[$label] nothing of the copy is left once the error is reported (left: $left)"; return; }
    close_error_box || { not_ok "[$label] OK closes the error report"; return; }
    copy_and_wait 'copied after the copy larger than the disk' "$dir/1.txt" >/dev/null ||
        { not_ok "[$label] the next copy is saved as 1.txt"; return; }
    stop_quillbox "$pid" || { not_ok "[$label] the program ends cleanly on SIGTERM"; return; }
    ok "[$label] a 12 MB copy onto an 8 MB disk is reported ($text) and leaves nothing, not even its temporary; the next copy is 1.txt"
}

# copy_file FILE: copies FILE's bytes with xclip.
copy_file() { xclip -selection clipboard -i "$1" </dev/null >/dev/null 2>&1; }
# reported NAME: program NAME has reported an error (said on stderr, as every report is).
reported() { [ -n "$(error_box_text "$1")" ]; }
# visible_window TITLE, has_focus TITLE: as in scenario.sh (no window manager: Qt gives the focus itself).
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_visible_window() { [ -n "$(visible_window "$1")" ]; }
has_focus() { [ -n "$(visible_window "$1")" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(visible_window "$1")" ]; }
prompt_active() { has_focus 'ﾌｧｲﾙ名を付ける'; }
# name_clip NAME: types NAME into the file-name prompt once it is active, and Enter.
name_clip() {
    wait_until 10 prompt_active || return 1
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# Typed names: an overwrite of memo.txt, confirmed with OK, by a text the disk cannot hold. The old memo.txt
# must stay as it was: its new text goes to a temporary, never over the old one.
case_overwrite_larger_than_disk() {
    local label='overwrite larger than the disk' pid why left home=$tmp/typed-home
    case_dir=$tmp/overwrite dir=$tmp/overwrite/$(day)
    mount_tmpfs "$case_dir" 8m || { skip "[$label] cannot mount a tmpfs here: $why"; return; }
    # File naming style 1: a name typed for every clip. Its own HOME, so that the other cases number theirs.
    mkdir -p "$home/.config/Quillbox"
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quillbox\\File]\n"FNumber"="1"\n' \
        >"$home/.config/Quillbox/registry.reg"
    HOME=$home start_quillbox overwrite "$case_dir" || { not_ok "[$label] the program starts"; return; }
    pid=$started
    head -c 768K /dev/urandom | base64 -w 0 >"$tmp/memo"
    printf '\nメモの終わり\n' >>"$tmp/memo"
    copy_file "$tmp/memo"
    name_clip memo || { not_ok "[$label] a copy shows the file-name prompt, active"; return; }
    wait_until 10 cmp -s "$tmp/memo" "$dir/memo.txt" || { not_ok "[$label] the first copy is saved as memo.txt"; return; }
    head -c 9M /dev/urandom | base64 -w 0 >"$tmp/overwrite-text"
    copy_file "$tmp/overwrite-text"
    name_clip memo || { not_ok "[$label] the 12 MB copy shows the file-name prompt, active"; return; }
    wait_until 10 has_focus '確認' || { not_ok "[$label] memo.txt, taken, asks the overwrite confirmation"; return; }
    xdotool key Return # OK, the default button
    # The confirmation is a dialog of the program too: the report is known by its message, said on stderr.
    wait_until 30 reported overwrite ||
        { not_ok "[$label] the overwrite that fills the disk is reported"; return; }
    text=$(error_box_text overwrite)
    [ "$text" = 'I/O ｴﾗｰ (112).' ] || { not_ok "[$label] the error report says I/O ｴﾗｰ (112). (it says: $text)"; return; }
    cmp -s "$tmp/memo" "$dir/memo.txt" || { not_ok "[$label] the old memo.txt is intact, byte for byte"; return; }
    left=$(find "$dir" -mindepth 1 ! -name memo.txt -printf '%f ')
    [ -z "$left" ] || { not_ok "[$label] nothing but memo.txt is left once the error is reported (left: $left)"; return; }
    close_error_box || { not_ok "[$label] OK closes the error report"; return; }
    running "$pid" || { not_ok "[$label] the program runs on"; return; }
    stop_quillbox "$pid" || { not_ok "[$label] the program ends cleanly on SIGTERM"; return; }
    ok "[$label] a 12 MB text confirmed with OK over memo.txt on an 8 MB disk is reported ($text); the old memo.txt is intact, byte for byte, and nothing else is left"
}

# --- Slow writes.

count_quillbox_windows() { xdotool search --onlyvisible --classname '^quillbox$' 2>/dev/null | wc -l; }
quillbox_windows_back_to() { [ "$(count_quillbox_windows)" -le "$1" ]; }
icon_in_tray() { xwininfo -id "$panel" -tree | grep -q '"quillbox"'; }
# menu_opens_in: clicks the tray icon and sets $menu_ms to the milliseconds until the menu was mapped, or
# "none" (not within 20 s), and $clicked_at to the click's time (ms); closes the menu again.
menu_opens_in() {
    local X Y WIDTH HEIGHT SCREEN WINDOW before result
    before=$(count_quillbox_windows)
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))"
    result=$("$tools/menu_latency" 20000 "$pid")
    read -r menu_ms clicked_at <<<"$result"
    xdotool key Escape
    # Away from the icon: no tooltip comes up before the next click.
    xdotool mousemove 0 0
    wait_until 10 quillbox_windows_back_to "$before"
}
write_stalled() { grep -q '^stall' "$tmp/stalls" 2>/dev/null; }
# stalled_at MS: a write under the case directory was stalled at MS (realtime, ms), as slow_writes.so logged.
stalled_at() {
    awk -v at="$1" '$1 == "stall" { begin[$3] = $2 } $1 == "resume" && begin[$3] <= at && at <= $2 { found = 1 }
        END { exit !found }' "$tmp/stalls"
}

# Every write to a file under the case directory stalls 2 s first (slow_writes.so), as a disk that hangs
# would. Copies made while a write is stalled are taken all the same, and saved in order once the disk
# answers; the tray menu opens at once.
case_slow_writes() {
    local label='slow writes' pid tray panel first_owner during_owner stalled copies_from copies_done report n
    local text order=() last=0 i stalled_ms stalled_click
    local -A position=()
    case_dir=$tmp/slow dir=$tmp/slow/$(day)
    mkdir -p "$case_dir"
    trayer --edge top --align right --widthtype request --height 24 --SetDockType false >"$tmp/trayer.log" 2>&1 &
    tray=$!
    pids+=("$tray")
    wait_until 10 has_visible_window panel || { not_ok "[$label] trayer starts"; return; }
    panel=$(visible_window panel)
    (cd "$case_dir" && LD_PRELOAD=$tools/slow_writes.so SLOW_WRITES_DIR=$(pwd -P) SLOW_WRITES_LOG=$tmp/stalls \
        exec "$program") >"$tmp/slow.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_until 20 icon_in_tray || { not_ok "[$label] the icon appears in the tray"; return; }

    # The first copy, whose write stalls; while it does, four more copies and a click on the tray icon.
    "$owner_program" --sequence 1 0 'slow, first' --log "$tmp/slow-first.copies" >"$tmp/slow-first-owner.log" 2>&1 &
    first_owner=$!
    pids+=("$first_owner")
    wait_until 20 write_stalled || { not_ok "[$label] the first copy's write begins (and stalls)"; return; }
    stalled=$(awk '$1 == "stall" { print $2; exit }' "$tmp/stalls")
    copies_from=$(now_ms)
    "$owner_program" --sequence 4 200 'slow, during the stall' --log "$tmp/slow-during.copies" \
        >"$tmp/slow-during-owner.log" 2>&1 &
    during_owner=$!
    pids+=("$during_owner")
    menu_opens_in || { not_ok "[$label] Escape closes the tray menu"; return; }
    stalled_ms=$menu_ms stalled_click=$clicked_at
    wait_until 20 grep -q '^done' "$tmp/slow-during-owner.log" || { not_ok "[$label] the owner makes its 4 copies"; return; }
    # The owner took the clipboard for the last time this long after it started.
    copies_done=$((copies_from + $(awk '/^done/ { print $2 }' "$tmp/slow-during-owner.log")))
    wait_until 60 saved_exactly "$dir" "$(sequence_text 'slow, during the stall' 4)" 1 ||
        { not_ok "[$label] the copies made while a write was stalled are saved"; end_program "$pid"; return; }
    end_owner "$first_owner"
    end_owner "$during_owner"
    report=$(losses "$dir" 1 "$tmp/slow-first.copies" "$tmp/slow-during.copies") ||
        { not_ok "[$label] 5 copies, 4 of them while a write was stalled: $report"; end_program "$pid"; return; }
    # 1.txt up hold the copies in the order they were made.
    position[$(sequence_text 'slow, first' 1)]=1
    for i in 1 2 3 4; do position[$(sequence_text 'slow, during the stall' "$i")]=$((i + 1)); done
    for ((n = 1; ; n++)); do
        [ -e "$dir/$n.txt" ] || break
        text=$(cat "$dir/$n.txt")
        order+=("${position[$text]:-?}")
        [ "${position[$text]:-0}" -gt "$last" ] || {
            not_ok "[$label] the clips are numbered by copy order (1.txt up hold copies ${order[*]})"
            end_program "$pid"
            return
        }
        last=${position[$text]}
    done
    ok "[$label] 5 copies, the last 4 made $((copies_from - stalled)) to $((copies_done - stalled)) ms into the first write's stall of 2 s: $report; numbered by copy order"

    # The same click with no write under way: what the click costs by itself.
    menu_opens_in || { not_ok "[$label] Escape closes the tray menu"; return; }
    if [ "$menu_ms" = none ] || awk -v ms="$menu_ms" 'BEGIN { exit !(ms > 100) }'; then
        not_ok "[$label] with no write under way, the tray menu opens within 100 ms of a click (it took $menu_ms ms)"
    elif ! stalled_at "$stalled_click"; then
        not_ok "[$label] the click on the tray icon came while a write was stalled"
    elif [ "$stalled_ms" = none ] || awk -v ms="$stalled_ms" 'BEGIN { exit !(ms > 100) }'; then
        not_ok "[$label] the tray menu opens within 100 ms of a click while a write is stalled: it took ${stalled_ms/none/more than 20000} ms ($menu_ms ms with no write under way)"
    else
        ok "[$label] the tray menu opens $stalled_ms ms after a click while a write is stalled ($menu_ms ms with no write under way; limit 100 ms)"
    fi
    running "$pid" || { not_ok "[$label] the program runs on"; return; }
    stop_quillbox "$pid" || not_ok "[$label] the program ends cleanly on SIGTERM"
    end_program "$tray"
}
