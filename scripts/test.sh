#!/usr/bin/env bash
# Sets up, builds and runs every test, then a short run of the fuzz targets.
# Fails when a test fails, none ran, or a fuzz target finds a fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir="${VLM_BUILD_DIR:-$root/build}"
cd "$build_dir"
log="$(mktemp)"
set +e
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a ctest --output-on-failure -j "${VLM_JOBS:-$(nproc)}" 2>&1 | tee "$log"
else
  ctest --output-on-failure -j "${VLM_JOBS:-$(nproc)}" 2>&1 | tee "$log"
fi
rc=${PIPESTATUS[0]}
set -e
if grep -q "No tests were found" "$log"; then
  echo "No test ran."
  exit 1
fi
rm -f "$log"
# A short run of every reader's fuzz target (a separate clang build; skipped
# without clang, or with VLM_FUZZ_SMOKE=0).
if [ "${VLM_FUZZ_SMOKE:-1}" = 1 ]; then
  "$root/scripts/fuzz.sh" "${VLM_FUZZ_SECONDS:-4}" || rc=1
fi
exit "$rc"
