#!/usr/bin/env bash
# clang-tidy (.clang-tidy: every finding is an error) over the program's own sources, as each build compiles
# them: clang-tidy.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR. The Linux build (a configured and built tree: Qt's
# generated headers must exist) gives the core, the POSIX layer and the Qt layer; the Windows build gives the
# core again, as mingw-w64 sees it, and the Win32 layer. Tests, benchmarks and fuzzers are not checked.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
linux=$1
windows=$2
jobs=${JOBS:-2}
sources="$source_dir/(app|settings|dialogs|components|classlib|platform)/.*\.cpp$"

# The number of sources a build's compilation database names: none means the wrong tree, not a clean one.
count() {
    python3 -c 'import json, re, sys
print(sum(1 for entry in json.load(open(sys.argv[1])) if re.search(sys.argv[2], entry["file"])))' \
        "$1/compile_commands.json" "$sources"
}
for build in "$linux" "$windows"; do
    [ "$(count "$build")" -gt 0 ] || { echo "clang-tidy: $build compiles none of $source_dir's sources" >&2; exit 2; }
done

echo "== clang-tidy: the Linux build ($linux, $(count "$linux") sources)"
run-clang-tidy -quiet -j "$jobs" -p "$linux" "$sources" >"$linux/clang-tidy.log" 2>&1 ||
    { grep -E -A3 '(warning|error):' "$linux/clang-tidy.log"; echo "clang-tidy: findings in the Linux build" >&2; exit 1; }

# clang parses the mingw-w64 build with GCC's C++ library and the mingw-w64 headers, but its own compiler
# headers: GCC's intrinsics use builtins clang does not have.
extra=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
while read -r dir; do
    case $dir in
    */include-fixed | */[0-9]*-posix/include) ;;
    *) extra+=("-extra-arg=-isystem$dir") ;;
    esac
done < <(echo | x86_64-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | sed -n 's/^ \(\/.*\)/\1/p')
echo "== clang-tidy: the Windows build ($windows, $(count "$windows") sources)"
run-clang-tidy -quiet -j "$jobs" -p "$windows" "${extra[@]}" "$sources" >"$windows/clang-tidy.log" 2>&1 ||
    { grep -E -A3 '(warning|error):' "$windows/clang-tidy.log"; echo "clang-tidy: findings in the Windows build" >&2; exit 1; }
echo "clang-tidy: clean"
