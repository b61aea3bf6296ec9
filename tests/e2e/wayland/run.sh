#!/usr/bin/env bash
# The end-to-end tests of the Linux build in a Wayland session: run.sh [BUILD_DIR] (build/linux by default).
# Quillbox runs in a private headless sway (which offers zwlr_data_control_manager_v1 version 2, and no
# XWayland) with a StatusNotifierWatcher on a private D-Bus session, in a temporary directory with a
# temporary HOME. As root, everything runs as an unprivileged user (with-sway.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build/linux}" && pwd)

"$here/with-sway.sh" dbus-run-session -- "$here/scenario.sh" "$build"
