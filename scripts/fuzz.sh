#!/usr/bin/env bash
# Builds the fuzz targets of the readers with clang's libFuzzer (address and
# undefined-behaviour checks on) and runs them.
#
#     scripts/fuzz.sh [SECONDS [TARGET...]]
#
# Each target runs SECONDS (default 5) starting from its seed corpus in
# fuzz/corpus/<target>; inputs it finds go to <build>/corpus/<target>, never
# into the repository. Without clang the script says so and ends with 0.
# Environment: VLM_FUZZ_BUILD_DIR (default build-fuzz), VLM_JOBS.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-5}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ascii raw classdescriptors squaretable batch pointtable model geotiff)

clang_cxx="$(command -v clang++ || command -v clang++-14 || true)"
clang_c="$(command -v clang || command -v clang-14 || true)"
if [ -z "$clang_cxx" ] || [ -z "$clang_c" ]; then
  echo "fuzz: clang not found, fuzz targets skipped."
  exit 0
fi

build_dir="${VLM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${VLM_JOBS:-$(nproc)}"
# -O1 keeps the build short (it runs in every test run) and the checks sharp.
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1" \
  -DCMAKE_C_COMPILER="$clang_c" -DCMAKE_CXX_COMPILER="$clang_cxx" -DVLM_FUZZ=ON \
  -DVLM_BUILD_GUI=OFF -DVLM_BUILD_TESTS=OFF -DVLM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  work="$build_dir/corpus/$t"
  mkdir -p "$work"
  log="$build_dir/fuzz_$t.log"
  echo "fuzz: $t for ${seconds}s"
  # Memory errors, undefined behaviour, a leak, an input running over 10 s or
  # using over 2 GB stop the run with a non-zero code and a reproducer file.
  if ! (cd "$build_dir" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "./fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1); then
    echo "fuzz: $t FAILED, see $log"
    tail -40 "$log"
    status=1
  fi
  grep -E "^#[0-9]+.*(DONE|INITED)" "$log" | tail -2 || true
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$log" || true
done
exit "$status"
