#!/usr/bin/env bash
# The product's main job on built-in material: for now, what a host sees when it loads the built bundle.
set -euo pipefail
build="${1:-build}"
host_test="$(find "$build/tests" -type f -name tamberlo_host_test -perm -u+x | head -n 1)"
[ -n "$host_test" ] || { echo "demo: the host test program is not built" >&2; exit 1; }
exec "$host_test" --describe
