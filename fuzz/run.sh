#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fuzzes escprint with AFL++, built with ASan and UBSan. The targets:
#
#   script  the real program reads fuzzed scripts through the simulated
#           printer, which answers with a random status list, in a folder
#           that holds the files the seeds insert;
#   NAME    each fuzz/NAME/ with a target.cpp: that printer language's
#           interpreter on fuzzed jobs (fuzz/CMakeLists.txt builds it as
#           fuzz_NAME), from fuzz/NAME/seeds with fuzz/NAME/NAME.dict.
#
#   fuzz/run.sh [SECONDS [TARGET...]]   (default 60, every target; 0 runs
#                                        until stopped)
#
# The targets run side by side, each for the whole SECONDS, so the time a
# run takes does not grow as languages are added. A new language needs no
# change here: see fuzz/README.md. Needs Debian's afl++ and clang. Ends with
# status 1 if any crash was found; the crashing inputs are in
# build-fuzz/findings/TARGET/default/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=build-fuzz

languages=()
for target in fuzz/*/target.cpp; do
    languages+=("$(basename "$(dirname "$target")")")
done
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(script "${languages[@]}")

CC=afl-clang-fast CXX=afl-clang-fast++ cmake -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DESCPRINT_SANITIZE=ON -DESCPRINT_HARDEN=OFF -DESCPRINT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
build_targets=()
for target in "${targets[@]}"; do
    if [ "$target" = script ]; then
        build_targets+=(escprint)
    elif [ -f "fuzz/$target/target.cpp" ]; then
        build_targets+=("fuzz_$target")
    else
        echo "fuzz: no target '$target'; there are: script ${languages[*]}" >&2
        exit 1
    fi
done
cmake --build "$build" --target "${build_targets[@]}" >/dev/null
rm -rf "$build/findings"
mkdir -p "$build/findings"

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
export AFL_NO_AFFINITY=1
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
limit=()
[ "$seconds" -gt 0 ] && limit=(-V "$seconds")

# fuzz_script: the program on script files, run where the seeds' insertion
# lines find their files.
fuzz_script() {
    local work=$build/work
    rm -rf "$work"
    mkdir -p "$work"
    head -c 300 /dev/urandom >"$work/data.bin"
    : >"$work/empty"
    # A random status list, kept for the record: time-outs, faults and ready.
    local statuses
    statuses=$(for _ in $(seq 40); do
        printf '%s\n' 0x90 0x01 0x09 0x08 0x20 0x28 0x38 0xd6 0x00 '0x01*3'
    done | shuf -n 40 --random-source=<(yes "$RANDOM") | paste -sd,)
    echo "fuzz: script: ESCPRINT_SIM_STATUS=$statuses"
    (cd "$work" && ESCPRINT_LPT1=sim:/dev/null ESCPRINT_SIM_STATUS=$statuses \
        afl-fuzz "${limit[@]}" -m none -t 1000 -i ../../fuzz/script/seeds \
        -o ../findings/script -x ../../fuzz/script/script.dict -- ../escprint @@)
}

# fuzz_language NAME: the interpreter's target, fed by AFL++ in memory.
fuzz_language() {
    afl-fuzz "${limit[@]}" -m none -t 1000 -i "fuzz/$1/seeds" -o "$build/findings/$1" \
        -x "fuzz/$1/$1.dict" -- "$build/fuzz/fuzz_$1"
}

pids=()
for target in "${targets[@]}"; do
    if [ "$target" = script ]; then
        fuzz_script >"$build/afl-$target.log" 2>&1 &
    else
        fuzz_language "$target" >"$build/afl-$target.log" 2>&1 &
    fi
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if ! wait "${pids[$i]}"; then
        echo "fuzz: $target: afl-fuzz failed"
        tail -20 "$build/afl-$target.log"
        status=1
        continue
    fi
    findings=$build/findings/$target/default
    for key in run_time execs_done execs_per_sec corpus_count saved_crashes saved_hangs; do
        grep "^$key " "$findings/fuzzer_stats" | sed "s/^/fuzz: $target: /" || true
    done
    crashes=$(find "$findings/crashes" -type f -name 'id:*' | wc -l)
    if [ "$crashes" -ne 0 ]; then
        echo "fuzz: $target: $crashes crashing inputs in $findings/crashes"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "fuzz: no crashes"
exit "$status"
