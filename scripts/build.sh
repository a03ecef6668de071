#!/usr/bin/env bash
# Configures and builds the project in build/ (Release by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VLM_BUILD_DIR:-$root/build}"
build_type="${VLM_BUILD_TYPE:-Release}"
jobs="${VLM_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" -j "$jobs"
