#!/usr/bin/env bash
# Builds the simulator and starts it. Arguments are passed on (for example --sm).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANA_TESTS=OFF >/dev/null
cmake --build build --target corvana -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the simulator under xvfb-run (a virtual X server)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build/corvana "$@"
fi
exec build/corvana "$@"
