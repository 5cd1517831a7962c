#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with ASan and UBSan (clang) in
# build-fuzz and runs each for a bounded time, FUZZ_SECONDS (default 30),
# on a scratch copy of its seed corpus. Any finding fails the run: a crash,
# a sanitizer report, a run slower than FUZZ_TIMEOUT seconds (default 10)
# or larger than 2 GB. Findings are kept in build-fuzz/findings/; replay
# one with  build-fuzz/tests/fuzz/<target> build-fuzz/findings/<file>.
#   scripts/fuzz.sh [TARGET...]     (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
timeout=${FUZZ_TIMEOUT:-10}

# clang and its fuzzer runtime, from Debian, when missing.
missing=()
for p in clang libclang-rt-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZIDEZ_FUZZ=ON -DZIDEZ_WERROR=ON -DZIDEZ_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in tests/fuzz/fuzz_*.cpp; do
        name=$(basename "$src" .cpp)
        [ "$name" = fuzz_support ] || targets+=("$name")
    done
fi

scratch=$(mktemp -d /tmp/zidez-fuzz-run-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
findings=build-fuzz/findings
mkdir -p "$findings"
status=0
for name in "${targets[@]}"; do
    corpus="$scratch/$name"
    mkdir -p "$corpus"
    cp tests/fuzz/corpus/"$name"/* "$corpus"/
    options=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$scratch/$name-")
    [ -f tests/fuzz/"$name".dict ] && options+=(-dict=tests/fuzz/"$name".dict)
    log="$scratch/$name.log"
    if ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1 \
       UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       build-fuzz/tests/fuzz/"$name" "${options[@]}" "$corpus" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz ok   $name: ${runs:-?} runs in ${seconds} s"
    else
        echo "fuzz FAIL $name"
        grep -E '^(==[0-9]+==|SUMMARY|#[0-9]+ |[^ ].*runtime error)' "$log" | head -40 || tail -40 "$log"
        for artifact in "$scratch/$name"-*; do
            [ -e "$artifact" ] && cp "$artifact" "$findings"/ && echo "  kept $findings/$(basename "$artifact")"
        done
        status=1
    fi
done
exit $status
