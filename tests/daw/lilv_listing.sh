#!/usr/bin/env bash
# Debian's lilv tools, as any LV2 host's discovery, find the built bundle: its URI, the latency port, the
# audio and MIDI ports, and the nine factory programs as presets.
set -euo pipefail
bundle="$1"
export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
uri="urn:quorvane:tamberlo"

lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
info="$(lv2info "$uri")"

expect() {
    local what="$1" count="$2" found
    found="$(grep -cF -- "$what" <<< "$info" || true)"
    [ "$found" -eq "$count" ] || { echo "lv2info: '$what' $found times, expected $count"; echo "$info"; exit 1; }
}
expect "Name:              Tamberlo" 1
expect "Has latency:       yes" 1
expect "lv2core#AudioPort" 6        # main in (2), sidechain in (2), main out (2)
expect "atom#AtomPort" 2            # MIDI in, MIDI out
for program in "Default" "Kick In" "Kick Out / Sub" "Snare Top" "Snare Bottom" "Rack Tom" "Floor Tom" \
               "Overheads -> Kick" "Live / Tight Gate"; do
    grep -qx "[[:space:]]*$program" <<< "$info" || { echo "lv2info lists no preset '$program'"; exit 1; }
done
echo "lv2info lists $uri with its ports and nine presets"
