#!/usr/bin/env bash
# Installs what a fresh machine lacks to build and test the plug-in.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"
juce_version="8.0.6+ds-2"
juce_cmake="$deps/juce/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

apt_packages=(
  build-essential cmake ninja-build pkg-config ccache
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libfontconfig-dev libasound2-dev
  libflac-dev libvorbis-dev libogg-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  ardour lilv-utils python3
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi

# JUCE 8 comes from the next Debian release's archive: the module sources install
# cleanly, while the CMake helpers package is only unpacked (its binaries need a newer libc).
need_modules=0
dpkg-query -W -f='${Version}' juce-modules-source-data 2>/dev/null | grep -qx "$juce_version" || need_modules=1
need_cmake=0
[ -f "$juce_cmake/JUCEUtils.cmake" ] || need_cmake=1

if [ $need_modules -eq 1 ] || [ $need_cmake -eq 1 ]; then
  echo "setup: fetching JUCE $juce_version"
  work="$deps/apt"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  # Derive a private sources file from the machine's own one, pointed at the newer suite.
  src=/etc/apt/sources.list.d/debian.sources
  awk 'BEGIN{RS=""; ORS="\n\n"} !/security/ {print}' "$src" \
    | sed -E 's/^Suites:.*/Suites: trixie/' > "$work/trixie.sources"
  apt_private=(-o Dir::Etc::sourcelist="$work/trixie.sources" -o Dir::Etc::sourceparts=/dev/null
               -o Dir::State::lists="$work/lists" -o Dir::Cache="$work/cache"
               -o APT::Sandbox::User=root)
  "${sudo_cmd[@]}" apt-get "${apt_private[@]}" update -qq
  (cd "$work/debs" && "${sudo_cmd[@]}" apt-get "${apt_private[@]}" download \
      "juce-modules-source-data=$juce_version" "juce-modules-source=$juce_version")
  if [ $need_modules -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      "$work"/debs/juce-modules-source-data_*.deb
  fi
  rm -rf "$deps/juce"
  dpkg -x "$work"/debs/juce-modules-source_*.deb "$deps/juce"
  rm -rf "$work"
fi

[ -f "$juce_cmake/JUCEUtils.cmake" ] && [ -d /usr/share/juce/modules/juce_core ] || {
  echo "setup: JUCE is still missing after installation" >&2; exit 1; }

# The recorded kits: kit mode's tests play a short take built from them.
bash "$root/scripts/setup-accuracy.sh"
