#!/usr/bin/env bash
# Installs the recorded drum kits that `make accuracy` builds its evaluation set from (Debian's
# hydrogen-drumkits: real multi-velocity acoustic kits). The tool tests build a short kit take from them
# too, so scripts/setup.sh runs this as well.
# Idempotent: when the package is present it only checks and returns.
set -euo pipefail

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

package=hydrogen-drumkits
if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "setup-accuracy: installing $package"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "$package"
fi
