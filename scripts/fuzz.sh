#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for SECONDS each over its seed corpus (fuzz/corpus/<target>),
# then prints the executions per target. New inputs found go to build/fuzz/corpus/<target>, so the
# repository's seeds stay as they are; a crash leaves its input in build/fuzz/artifacts/ and
# fails the run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
bin=build/fuzz/bin
out=build/fuzz
mkdir -p "$out/artifacts"
summary=()
failed=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    if [[ ! -x "$bin/$target" ]]; then
        echo "fuzz: $bin/$target is not built" >&2
        exit 1
    fi
    corpus="$out/corpus/$target"
    log="$out/$target.log"
    mkdir -p "$corpus"
    dict=()
    [[ -f "fuzz/$target.dict" ]] && dict=(-dict="fuzz/$target.dict")
    echo "fuzz: $target for ${seconds}s"
    # Leaks are checked per input; an input that takes over 30 s counts as a hang.
    if ! ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$out/artifacts/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
        failed=1
        tail -n 40 "$log" >&2
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$(printf '%-22s %10s executions in %ss' "$target" "${runs:-?}" "$seconds")")
done
printf '%s\n' "${summary[@]}"
if ((failed)); then
    echo "fuzz: a target failed; see $out/artifacts/ and $out/*.log" >&2
    exit 1
fi
