# Sourced by the end-to-end scenarios (X11 and Wayland): one line per check, and on the first failure
# what Quillbox left behind, then the count and exit 1. Uses $kind (the run's label), $tmp/work (where
# Quillbox saves) and $tmp/quillbox.log (its output); check_clean_end also wait_until
# (scripts/wait-until.sh), $quillbox_pid and icon_gone.
passed=0
ok() {
    passed=$((passed + 1))
    echo "ok - [$kind] $1"
}
fail() {
    echo "not ok - [$kind] $1"
    echo "--- the clip files:"
    # Each with its first bytes, so that a clip saved out of order or under another name shows.
    (cd "$tmp/work" && find . -type f | sort | while read -r f; do printf '%s: %s\n' "$f" "$(head -c 40 "$f" | tr '\n' ' ')"; done)
    echo "--- quillbox's output:"
    cat "$tmp/quillbox.log" 2>/dev/null
    echo "$passed passed, 1 failed"
    exit 1
}

# After 閉じる(&C): the program ($quillbox_pid) ends with exit code 0 and its icon goes (the scenario's
# icon_gone).
check_clean_end() {
    wait_until 10 sh -c "! kill -0 $quillbox_pid" || fail "閉じる(&C) ends the program"
    wait "$quillbox_pid"
    local status=$?
    quillbox_pid=
    [ "$status" -eq 0 ] || fail "the program ends with exit code 0 (got $status)"
    wait_until 5 icon_gone || fail "the icon is gone after the end"
    ok "閉じる(&C) ends the program with exit code 0 and the icon is gone"
}
