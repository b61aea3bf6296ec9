#!/usr/bin/env bash
# The Windows layer's own tests under wine64:
#   tests/e2e/wine/run-unit.sh build/windows-test/quillbox_win32_tests.exe [FILTER]
# FILTER is a GoogleTest filter, e.g. 'Win32Clipboard.*' or '*Registry*:-*StatusCodes*'. The run ends with
# GoogleTest's summary and exits non-zero when a test failed.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 TESTS_EXE [FILTER]" >&2; exit 2; }
tests=$(realpath "$1")
filter=()
if [ $# -eq 2 ]; then
    filter=("--gtest_filter=$2")
fi
WINE_UNMANAGED=1 source "$(dirname "$0")/wine-env.sh"
# A crash (a UBSan trap) ends the run instead of starting winedbg, which would wait for no one.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
cd "$WINE_SUITE_DIR"
timeout 600 $WINE "$tests" "${filter[@]}"
