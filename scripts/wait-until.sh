# Sourced by the scripts that drive Quillbox on a display (demo, end-to-end, reliability).
# wait_until SECONDS COMMAND...: polls until the command succeeds; false after SECONDS.
wait_until() {
    local limit=$(($1 * 20))
    shift
    for _ in $(seq "$limit"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}
