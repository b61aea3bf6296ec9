#!/usr/bin/env bash
# Packs what one build tree built: pack.sh BUILD_DIR OUTPUT_DIR runs the tree's CPack configuration
# (cmake/Packaging.cmake) into OUTPUT_DIR. Under umask 022 and in UTC whatever the caller's: the .deb's
# members and the directories of its data.tar take their modes from the umask, and the zip dates its members
# in local time, so that either would otherwise make the same files into different packages.
set -euo pipefail
build=$1
output=$2
umask 022
export TZ=UTC0 LC_ALL=C.UTF-8
exec cpack --config "$build/CPackConfig.cmake" -B "$output"
