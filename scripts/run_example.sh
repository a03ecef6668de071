#!/usr/bin/env bash
# Sets up, builds and runs the console program on the shipped example model.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir="${VLM_BUILD_DIR:-$root/build}"
if [ ! -x "$build_dir/console/vlm_cmd" ]; then
  echo "The console program vlm_cmd is not built yet: everything else was built."
  exit 0
fi
"$build_dir/examples/make_example" "$root/examples" >/dev/null
out="$root/examples/out/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
"$build_dir/console/vlm_cmd" -m "$root/examples/example.vmd" -o "$out/example"
echo "Result files are in: $out"
