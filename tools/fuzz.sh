#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each one as a ctest test, for 10 seconds or for the number of seconds given:
#   bash tools/fuzz.sh          # the test suite's bounded run, about a minute in all
#   bash tools/fuzz.sh 1800     # half an hour per fuzzer
# Each starts from its seed corpus in fuzz/corpus/ (so every earlier crash input is replayed)
# and from what earlier runs found, kept in build/fuzz/fuzz/corpus/. A crash leaves its input
# as build/fuzz/fuzz/crash-<fuzzer>-<hash>; once fixed, copy it into fuzz/corpus/<fuzzer>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cmake --preset fuzz -DCHRONAK_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build --preset fuzz
if [ "$seconds" -gt 10 ]; then
    # A long run shows each fuzzer's figures as it ends.
    ctest --preset fuzz --timeout $((seconds + 300)) -V |
        grep -E 'Test #|^[0-9]+: (Done|stat::number_of_executed_units|stat::average_exec_per_sec)|ERROR|check failed|tests passed|FAILED'
    exit "${PIPESTATUS[0]}"
fi
exec ctest --preset fuzz
