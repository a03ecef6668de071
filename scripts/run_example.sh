#!/usr/bin/env bash
# Sets up, builds and runs the console program on the shipped example model.
#
#   scripts/run_example.sh
#
# Installs missing packages (scripts/setup.sh), builds vlm_cmd and
# make_example in build/ (VLM_BUILD_DIR, VLM_BUILD_TYPE, VLM_JOBS override),
# writes the example files into examples/ where missing, runs vlm_cmd on
# examples/example.vmd into a fresh folder under examples/out/ and prints it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build_dir="${VLM_BUILD_DIR:-$root/build}"
build_type="${VLM_BUILD_TYPE:-Release}"
jobs="${VLM_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" --target vlm_cmd make_example -j "$jobs"

if ! log="$("$build_dir/examples/make_example" "$root/examples")"; then
  echo "$log"
  echo "The example files could not be written." >&2
  exit 1
fi

mkdir -p "$root/examples/out"
out="$(mktemp -d "$root/examples/out/run-$(date +%Y%m%d-%H%M%S)-XXXX")"
code=0
"$build_dir/console/vlm_cmd" -m "$root/examples/example.vmd" -o "$out/example" || code=$?
if [ "$code" -eq 0 ]; then
  echo "Result files are in: $out"
else
  echo "vlm_cmd ended with exit code $code; its messages are above." >&2
fi
exit "$code"
