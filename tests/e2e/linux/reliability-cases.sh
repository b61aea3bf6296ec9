# shellcheck shell=bash
# Sourced by reliability.sh: its cases, each a function that starts Quillbox afresh in a directory of its
# own and reports with ok, not_ok or skip (reliability-steps.sh). Each sets case_dir to the directory it
# starts Quillbox in.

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
    local pid day text why ms saved left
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
    wait_until 10 grep -rlx --exclude='.quillbox-*' --null 'copied once there was room again' "$case_dir/$day" ||
        { not_ok "[disk full] the copy after space is freed is saved"; return; }
    saved=$(grep -rlx --exclude='.quillbox-*' 'copied once there was room again' "$case_dir/$day" | xargs -n1 basename)
    [ "$(cat "$case_dir/$day/1.txt")" = 'written before the disk filled' ] ||
        { not_ok "[disk full] the earlier clip is still intact"; return; }
    stop_quillbox "$pid" || { not_ok "[disk full] the program ends cleanly on SIGTERM"; return; }
    # Whole or absent: the failed clip leaves no file, not even its hidden temporary.
    left=$(cd "$case_dir/$day" && ls -A | grep -vx -e 1.txt -e "$saved")
    [ -z "$left" ] || { not_ok "[disk full] the failed clip left nothing behind (left: $left)"; return; }
    ok "[disk full] once space is freed the next copy is saved (as $saved); the failed clip left nothing behind"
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
