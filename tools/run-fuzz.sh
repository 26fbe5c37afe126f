#!/usr/bin/env bash
# Runs every fuzz target of the fuzz tree (build-fuzz/) for a bounded time, all at once.
#
#     tools/run-fuzz.sh [seconds per target] [target ...]
#
# The time defaults to CORVANA_FUZZ_SECONDS, else 30. Each target starts from its committed
# seeds (tests/fuzz/corpus/<name>) and regression inputs (tests/fuzz/regressions/<name>) and
# keeps what it learns in build-fuzz/corpus/<name>. A crash, a hang, a sanitizer report or a
# property that does not hold fails the run; the input is left in build-fuzz/artifacts/<name>/
# and belongs in tests/fuzz/regressions/<name>/ once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${CORVANA_FUZZ_SECONDS:-30}}"
shift || true
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in tests/fuzz/fuzz_*.cpp; do
        name="$(basename "$source" .cpp)"
        targets+=("${name#fuzz_}")
    done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for target in "${targets[@]}"; do
    program="build-fuzz/fuzz_$target"
    if [ ! -x "$program" ]; then
        echo "no fuzz target $program (build the fuzz tree first)" >&2
        exit 1
    fi
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
    seeds=("tests/fuzz/corpus/$target")
    [ -d "tests/fuzz/regressions/$target" ] && seeds+=("tests/fuzz/regressions/$target")
    # The first folder collects new inputs; the committed ones are only read.
    "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$target/" \
        "build-fuzz/corpus/$target" "${seeds[@]}" >"build-fuzz/fuzz-$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/fuzz-$target.log" \
            | grep -o '[0-9]*$' || true)"
        echo "fuzz $target: clean, ${runs:-?} inputs in ${seconds} s"
    else
        failed=1
        echo "fuzz $target: FAILED (build-fuzz/fuzz-$target.log)" >&2
        tail -n 40 "build-fuzz/fuzz-$target.log" >&2
        ls -1 "build-fuzz/artifacts/$target/" >&2 || true
    fi
done
exit "$failed"
