#!/usr/bin/env bash
# The setup program under wine64, in a fresh prefix on a private Xvfb, as a user meets it:
#   tests/package/wine-setup.sh build/package/quillbox-<version>-setup.exe build/package/quillbox-<version>-win64.zip
# Prints one "ok"/"FAIL" line per check (setup_test.py).
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

# A prefix links Documents and the other user folders to those of $HOME: a home of its own keeps the
# clips and the menu entries of this run out of the real one.
home=$(mktemp -d /tmp/quillbox-setup-home.XXXXXX)
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
# No managed windows: nothing here needs a window manager, and hidden managed windows wait for one.
WINE_UNMANAGED=1 source "$here/../e2e/wine/wine-env.sh"
trap 'wine_suite_cleanup; rm -rf "$home"' EXIT
# A crash ends the run instead of starting winedbg; shortcuts do not become Linux menu entries.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d;winemenubuilder.exe=d"

unzip -q -d "$WINE_SUITE_DIR/zip" "$zip"
timeout 300 /usr/bin/python3 "$here/setup_test.py" "$setup" "$WINE_SUITE_DIR/zip/quillbox.exe" "$WINE_SUITE_DIR"
