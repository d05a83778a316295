#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing. librsvg2-dev draws
# the SVG art at build time; fonts-comfortaa is the rounded display face of titles, buttons and
# numbers. lld links the many sanitized test programs far faster than the default linker; ccache
# lets a rerun, or a fresh clone, compile only what changed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libssl-dev openssl libcurl4-openssl-dev nlohmann-json3-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-nanum fonts-droid-fallback
  librsvg2-dev fonts-comfortaa
  protobuf-compiler libprotobuf-dev
  redis-server libhiredis-dev
  clang libclang-rt-14-dev lld ccache
  python3 xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
