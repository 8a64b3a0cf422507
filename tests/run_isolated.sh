#!/usr/bin/env bash
# Runs one test binary with a private home, fixed time zone and the offscreen platform.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tw-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
export TZ="${TW_TEST_TZ:-Europe/Paris}" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
# QtTest's own limit per test function (5 minutes) would cut a slow machine's run short: ctest's
# deadline is the outer one.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-1500000}"
for v in $(env | grep -o '^ZQ_[A-Z_]*'); do unset "$v"; done
"$@"
