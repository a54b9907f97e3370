#!/usr/bin/env bash
# Runs one test program with a fresh HOME, XDG folders and offscreen Qt.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/velkora-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/runtime" "$dir/cache"
chmod 700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
       XDG_RUNTIME_DIR="$dir/runtime" XDG_CACHE_HOME="$dir/cache" \
       QT_QPA_PLATFORM=offscreen VELKORA_TEST_TMP="$dir"
"$@"
