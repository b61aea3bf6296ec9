#!/usr/bin/env bash
# Checks that the packages are a function of the source and SOURCE_DATE_EPOCH alone (make reproducible, and
# the end of make test): it copies the source tree as it is twice, into two directories of different names and
# depths, and builds the packages in each from nothing, the second time under umask 077, another locale and
# time zone, and with the wall clock a year and a day ahead (faketime). Where make package has left packages
# in build/package, they are compared too.
#
# Prints one line per artifact: its SHA-256 and "identical" or "differs". For a pair that differs, diffoscope
# shows where. Exits 1 when anything differs.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$source_dir/scripts/source-date-epoch.sh")}
version=$(sed -n 's/^project(Quillbox VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
packages=("quillbox_${version}_amd64.deb" "quillbox-${version}-win64.zip" "quillbox-${version}-setup.exe")

work=$(mktemp -d /tmp/quillbox-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$source_dir/scripts/install-deps.sh" faketime diffoscope-minimal locales

# The second run's surroundings: as unlike the first as a build machine may be.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 2>/dev/null || true
fi
other_locale=C
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && other_locale=ja_JP.UTF-8
elsewhere() {
    (
        umask 0077
        export LC_ALL=$other_locale LANG=$other_locale TZ=ZZZ-13:45
        # The steady clock and files' times left alone: ninja and cmake time their steps with the one, and the
        # other is what the packages are made of, not when they are made.
        FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 faketime -f '+366d' "$@"
    )
}
as_usual() {
    (
        umask 0022
        export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
        "$@"
    )
}

differing=0
identical=0
# compare NAME FIRST SECOND: one line for the pair; diffoscope's first differences when they differ.
compare() {
    local name=$1 first=$2 second=$3 sum
    if [ ! -f "$first" ] || [ ! -f "$second" ]; then
        printf '%-40s %-64s %s\n' "$name" "-" "missing"
        differing=$((differing + 1))
        return
    fi
    sum=$(sha256sum "$first" | cut -d' ' -f1)
    if cmp -s "$first" "$second"; then
        printf '%-40s %s %s\n' "$name" "$sum" "identical"
        identical=$((identical + 1))
    else
        printf '%-40s %s %s\n' "$name" "$sum" "differs (second: $(sha256sum "$second" | cut -d' ' -f1))"
        differing=$((differing + 1))
        timeout 300 diffoscope --text - "$first" "$second" 2>&1 | head -n 60 | sed 's/^/    /'
    fi
}

# Two copies of the tree as it is, uncommitted changes included, built from nothing.
first=$work/a/quillbox
second=$work/second-build/of/quillbox-source
for tree in "$first" "$second"; do
    mkdir -p "$tree"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 cp --parents -t "$tree" 2>/dev/null) ||
        { echo "reproducible: could not copy the source tree" >&2; exit 2; }
done
echo "== Building the packages in $first"
as_usual make -C "$first" --no-print-directory package WINDOWS_CMAKE_FLAGS=-DQUILLBOX_TESTS=OFF \
    >"$work/first.log" 2>&1 || { tail -n 40 "$work/first.log"; echo "reproducible: the first build failed" >&2; exit 1; }
echo "== Building them again in $second (umask 077, $other_locale, TZ=ZZZ-13:45, a year and a day later)"
elsewhere make -C "$second" --no-print-directory package WINDOWS_CMAKE_FLAGS=-DQUILLBOX_TESTS=OFF \
    >"$work/second.log" 2>&1 || { tail -n 40 "$work/second.log"; echo "reproducible: the second build failed" >&2; exit 1; }
echo "== SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
for package in "${packages[@]}"; do
    compare "$package" "$first/build/package/$package" "$second/build/package/$package"
done
compare "quillbox.exe (built)" "$first/build/windows/quillbox.exe" "$second/build/windows/quillbox.exe"
compare "quillbox (built, before its strip)" "$first/build/package/linux/quillbox" "$second/build/package/linux/quillbox"
unzip -q -d "$work/zip" "$first/build/package/quillbox-${version}-win64.zip" quillbox.exe
compare "quillbox.exe (built, and in the zip)" "$first/build/windows/quillbox.exe" "$work/zip/quillbox.exe"
# What `make package` left in this tree, built with the tests' helpers beside it, is the same again.
if [ -f "$source_dir/build/package/${packages[0]}" ]; then
    for package in "${packages[@]}"; do
        compare "$package (build/package)" "$first/build/package/$package" "$source_dir/build/package/$package"
    done
fi

echo "reproducible: $identical passed, $differing failed"
[ "$differing" -eq 0 ]
