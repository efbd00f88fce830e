#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fuzzes escprint with AFL++: the real program, built with ASan and UBSan,
# reads fuzzed scripts through the simulated printer, which answers with a
# random status list, in a folder that holds the files the seeds insert.
#
#   fuzz/run.sh [SECONDS]        (default 60; 0 runs until stopped)
#
# Needs Debian's afl++ and clang. Ends with status 1 if any crash was found;
# the crashing inputs are in build-fuzz/findings/default/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

CC=afl-clang-fast CXX=afl-clang-fast++ cmake -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DESCPRINT_SANITIZE=ON -DESCPRINT_HARDEN=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target escprint >/dev/null

work=$build/work
rm -rf "$work" "$build/findings"
mkdir -p "$work"
head -c 300 /dev/urandom >"$work/data.bin"
: >"$work/empty"

# A random status list, kept for the record: time-outs, faults and ready.
statuses=$(for _ in $(seq 40); do
    printf '%s\n' 0x90 0x01 0x09 0x08 0x20 0x28 0x38 0xd6 0x00 '0x01*3'
done | shuf -n 40 --random-source=<(yes "$RANDOM") | paste -sd,)
echo "fuzz: ESCPRINT_SIM_STATUS=$statuses"

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
export AFL_NO_AFFINITY=1 AFL_SKIP_BIN_CHECK=0
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
export ESCPRINT_LPT1=sim:/dev/null ESCPRINT_SIM_STATUS=$statuses
limit=()
[ "$seconds" -gt 0 ] && limit=(-V "$seconds")
(cd "$work" && afl-fuzz "${limit[@]}" -m none -t 1000 -i ../../fuzz/seeds -o ../findings \
    -x ../../fuzz/escprint.dict -- ../escprint @@) >"$build/afl.log" 2>&1 || {
    tail -20 "$build/afl.log"
    exit 1
}

stats=$build/findings/default/fuzzer_stats
for key in run_time execs_done execs_per_sec corpus_count saved_crashes saved_hangs; do
    grep "^$key " "$stats" || true
done
crashes=$(find "$build/findings/default/crashes" -type f -name 'id:*' | wc -l)
if [ "$crashes" -ne 0 ]; then
    echo "fuzz: $crashes crashing inputs in $build/findings/default/crashes"
    exit 1
fi
echo "fuzz: no crashes"
