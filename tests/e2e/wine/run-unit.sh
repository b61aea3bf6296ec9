#!/usr/bin/env bash
# The Windows layer's own tests under wine64:
#   tests/e2e/wine/run-unit.sh build/windows-test/quillbox_win32_tests.exe [FILTER]
# FILTER runs only the tests whose "Group.Name" contains it.
set -euo pipefail
tests=$(realpath "$1")
shift
WINE_UNMANAGED=1 source "$(dirname "$0")/wine-env.sh"
# A crash (a UBSan trap) ends the run instead of starting winedbg, which would wait for no one.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
cd "$WINE_SUITE_DIR"
timeout 600 $WINE "$tests" "$@"
