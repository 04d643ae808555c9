#!/usr/bin/env bash
# The product's main job on built-in material: tamberlo-render's demo (a synthesized kick mic with snare and
# hi-hat bleed, triggered with the snare mic as its bleed sidechain), written into ./tamberlo-demo/.
# `scripts/demo.sh BUILD --host` instead shows what a host sees when it loads the built bundle.
set -euo pipefail
build="${1:-build}"

if [ "${2:-}" = "--host" ]; then
    host_test="$(find "$build/tests" -type f -name tamberlo_host_test -perm -u+x | head -n 1)"
    [ -n "$host_test" ] || { echo "demo: the host test program is not built" >&2; exit 1; }
    exec "$host_test" --describe
fi

tool="$build/tools/tamberlo-render"
[ -x "$tool" ] || { echo "demo: $tool is not built" >&2; exit 1; }
exec "$tool"
