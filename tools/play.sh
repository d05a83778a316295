#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (see README for its options).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# shellcheck source=tools/build_env.sh
source tools/build_env.sh
configure play
cmake --build --preset play -j "$(nproc)"
exec ./build/play/app/pallamore "$@"
