#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fuzzes the ESC/POS interpreter alone with libFuzzer (clang), ASan and
# UBSan, from the receipt fixtures, with a memory limit that no job may
# pass.
#
#   fuzz/run_escpos.sh [SECONDS]        (default 60)
#
# Ends with status 1 if a crash, a leak or a job past the limit was found;
# the input is left in build-fuzz-escpos/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz-escpos

CC=clang CXX=clang++ cmake -B "$build" -DCMAKE_BUILD_TYPE=Debug -DESCPRINT_SANITIZE=ON \
    -DESCPRINT_HARDEN=OFF -DBUILD_TESTING=OFF -DESCPRINT_FUZZ=ON >/dev/null
cmake --build "$build" --target escpos_fuzz >/dev/null

corpus=$build/corpus
mkdir -p "$corpus"
cp tests/fixtures/escpos/*.bin "$corpus/"
(cd "$build" && ./escpos_fuzz -max_total_time="$seconds" -rss_limit_mb=512 -max_len=262144 \
    -timeout=10 corpus) 2>&1 | tail -5
