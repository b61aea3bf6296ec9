# Sourced by the end-to-end scenarios (X11 and Wayland): one line per check, and on the first failure
# what Quillbox left behind, then the count and exit 1. Uses $kind (the run's label), $tmp/work (where
# Quillbox saves) and $tmp/quillbox.log (its output).
passed=0
ok() {
    passed=$((passed + 1))
    echo "ok - [$kind] $1"
}
fail() {
    echo "not ok - [$kind] $1"
    echo "--- the clip files:"
    (cd "$tmp/work" && find . -type f | sort)
    echo "--- quillbox's output:"
    cat "$tmp/quillbox.log" 2>/dev/null
    echo "$passed passed, 1 failed"
    exit 1
}
