#!/usr/bin/env bash
# Prints the time every built artifact is dated by, in seconds since 1970 (the SOURCE_DATE_EPOCH convention):
# SOURCE_DATE_EPOCH itself when it is set; in a git checkout, the time of the last commit; otherwise (a
# source tarball) the date of the newest release in CHANGELOG.md, at midnight UTC.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
    epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
    echo "$epoch"
else
    # The first release heading: "## 1.10 (2026-12-13)".
    day=$(sed -n 's/^## [0-9][0-9.]* (\([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\))$/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)
    [ -n "$day" ] || { echo "source-date-epoch.sh: no release date in CHANGELOG.md" >&2; exit 1; }
    TZ=UTC0 date -d "$day" +%s
fi
