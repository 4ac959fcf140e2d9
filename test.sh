#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
PRESET="${QOR_PRESET:-default}"
# QOR_WERROR=ON (as CI sets it): warnings fail the build.
cmake --preset "$PRESET" ${QOR_WERROR:+-DQOR_WERROR=$QOR_WERROR} >/dev/null
cmake --build --preset "$PRESET"
ctest --preset "$PRESET" -j "$(nproc)"
