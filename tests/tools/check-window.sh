#!/usr/bin/env bash
# Runs the editor in a real window on the current X display (xvfb-run), screenshots the screen with
# ImageMagick while the window shows, and checks that the screenshot matches the editor's own snapshot.
set -euo pipefail
tool="$1"
out="$2"
mkdir -p "$out"
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT

"$tool" --write-demo "$demo"
rm -f "$out/window-snapshot.png" "$out/window-screen.png"
"$tool" "$out/window-snapshot.png" --learn-target "$demo/kick.wav" --learn-bleed "$demo/snare.wav" \
        --input "$demo/drums.wav" --window 8 &
pid=$!

for _ in $(seq 1 200); do
    [ -s "$out/window-snapshot.png" ] && break
    sleep 0.05
done
[ -s "$out/window-snapshot.png" ] || { echo "no snapshot written"; kill "$pid"; exit 1; }
import -window root "$out/window-screen.png"
wait "$pid"

# Pixels differing by more than 8% of full scale: antialiasing may differ, the picture may not.
differing="$(compare -metric AE -fuzz 8% "$out/window-snapshot.png" "$out/window-screen.png" "$out/window-difference.png" 2>&1 || true)"
echo "screen:   $out/window-screen.png"
echo "snapshot: $out/window-snapshot.png"
echo "pixels differing: $differing of $((1280 * 640))"
[[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -lt 800 ]
