#!/usr/bin/env bash
# Runs a command in a private headless sway session: with-sway.sh COMMAND [ARGS...]
# sway refuses to run as root, so when started as root the session and the command run as the
# unprivileged user quillbox-wayland (created when missing; QUILLBOX_WAYLAND_USER names another). The
# command gets WAYLAND_DISPLAY, SWAYSOCK and an XDG_RUNTIME_DIR of its own (0700, owned by that user),
# and no DISPLAY: XWayland is off. The exit status is the command's; sway is stopped when it ends.
set -euo pipefail

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    user=${QUILLBOX_WAYLAND_USER:-quillbox-wayland}
    id "$user" >/dev/null 2>&1 ||
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    as_user=(runuser -u "$user" --)
fi

dir=$(mktemp -d)
chmod 755 "$dir"
sway_pid=
# Keeps the command's status: sway ends on SIGTERM with a status of its own.
cleanup() {
    local status=$?
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && { wait "$sway_pid" 2>/dev/null || true; }
    rm -rf "$dir"
    exit "$status"
}
trap cleanup EXIT

run=$dir/run
mkdir -m 700 "$run"
printf 'xwayland disable\noutput * resolution 1280x800\n' >"$dir/config"
[ ${#as_user[@]} -eq 0 ] || chown "$user:" "$run" "$dir/config"

setsid env -i PATH="$PATH" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway --config "$dir/config" >"$dir/sway.log" 2>&1 &
sway_pid=$!
socket=
ipc=
for _ in $(seq 200); do
    socket=$(cd "$run" && ls wayland-? 2>/dev/null | head -n1 || true)
    ipc=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "with-sway.sh: sway did not start" >&2
    cat "$dir/sway.log" >&2
    exit 1
fi

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" XDG_SESSION_TYPE=wayland \
    "${as_user[@]}" "$@" || status=$?
exit "$status"
