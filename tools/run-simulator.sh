#!/usr/bin/env bash
# Builds the simulator and starts it. Arguments are passed on (for example --sm).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANA_TESTS=OFF >/dev/null
cmake --build build --target corvana -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the simulator under xvfb-run (a virtual X server)."
    # Ctrl+C in the terminal would reach the X server too, which then ends under the program's
    # feet before it has switched the device off, and xvfb-run would end with a code of its
    # own. So xvfb-run runs in a session of its own, and this shell hands the terminal's
    # signals to the program alone and returns the program's exit code.
    pidfile=$(mktemp)
    trap 'rm -f "$pidfile"' EXIT
    setsid -w xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c 'echo $$ > "$0"; exec "$@"' "$pidfile" build/corvana "$@" &
    runner=$!
    forward() {
        [ -s "$pidfile" ] && kill -s "$1" "$(cat "$pidfile")" 2>/dev/null || true
    }
    trap 'forward INT' INT
    trap 'forward TERM' TERM
    trap 'forward HUP' HUP
    # A trapped signal ends the wait early: wait again until the program has ended.
    while :; do
        code=0
        wait "$runner" || code=$?
        kill -0 "$runner" 2>/dev/null || exit "$code"
    done
fi
exec build/corvana "$@"
