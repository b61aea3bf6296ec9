#!/usr/bin/env bash
# The end-to-end tests of the Linux build in a Wayland session: run.sh [BUILD_DIR] (build/linux by default).
# Quillbox runs in a private headless sway (which offers zwlr_data_control_manager_v1 version 2, and no
# XWayland) with a StatusNotifierWatcher on a private D-Bus session, in a temporary directory with a
# temporary HOME. As root, everything runs as an unprivileged user (with-sway.sh), which may not be able
# to read the checkout (a root's home is 0700): the programs and scripts it runs are copied for it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build/linux}" && pwd)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
mkdir -p "$stage/build" "$stage/tests/e2e/wayland" "$stage/tests/e2e/linux" "$stage/scripts"
cp "$build/quillbox" "$(find "$build" -name quillbox_test_wl_source -type f -perm -u+x | head -n1)" "$stage/build/" ||
    exit 1
cp "$here"/*.sh "$here"/*.py "$here/lsan.supp" "$stage/tests/e2e/wayland/"
cp "$here/../linux/sni_watcher.py" "$stage/tests/e2e/linux/"
cp "$here/../../../scripts/wait-until.sh" "$here/../../../scripts/e2e-report.sh" "$stage/scripts/"
chmod -R a+rX "$stage"

"$stage/tests/e2e/wayland/with-sway.sh" dbus-run-session -- "$stage/tests/e2e/wayland/scenario.sh" "$stage/build"
