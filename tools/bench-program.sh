#!/usr/bin/env bash
# Benchmark of the running program beside its floor (build/bench_floor, a bare 800x480 window
# sweeping one curve every 25 ms). Both run one after the other on a private Xvfb, the program
# with a fresh data directory; it ventilates by itself after the 20-s count-down of the start
# menu. A third run, the floor with the device's other timers idling (--device-timers: the
# 10-ms board cycle and the 100-ms alarm tick), shows what those wake-ups cost alone. Reported for each: start-up (process start to the first line that marks a drawn
# screen on standard error), CPU time per second while ventilating (per second of the floor's
# sweep), the resident memory at the start and end of that time, its peak (VmHWM) and the
# ratios program/floor.
#
#   tools/bench-program.sh [SECONDS]      measured time, default 60 (BUILD_DIR: default build)
#
# Builds what it needs first: the program and bench_floor, which comes with the tests (the
# tree is configured with CORVANA_TESTS=ON), and installs what is missing, Xvfb included.
set -euo pipefail
cd "$(dirname "$0")/.."

RUN_SECONDS=${1:-60}
BUILD=${BUILD_DIR:-build}
SETTLE_SECONDS=2
# Markers: the program's first device screen, its start of ventilation; the floor's first frame.
PROGRAM_SHOWN_MARK=${PROGRAM_SHOWN_MARK:-"first device screen drawn"}
PROGRAM_VENTILATING_MARK="starte Beatmung"
FLOOR_SHOWN_MARK="first frame"

tools/install-deps.sh
# A tree of another build type (BUILD_DIR) keeps its type.
if [ -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCORVANA_TESTS=ON >/dev/null
else
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANA_TESTS=ON >/dev/null
fi
cmake --build "$BUILD" --target corvana bench_floor -j"$(nproc)"

tmp=$(mktemp -d /tmp/bench-program.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 1" INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 150); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

ticks=$(getconf CLK_TCK)
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# utime + stime in clock ticks (the fields after the command name in /proc/PID/stat).
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# wait_for FILE TEXT TIMEOUT_S: polls every 10 ms; fails when the process ended or time ran out.
wait_for() {
    local deadline=$(($(now_ms) + $3 * 1000))
    until grep -qF -- "$2" "$1"; do
        kill -0 "$app_pid" 2>/dev/null || { echo "process ended before \"$2\"" >&2; return 1; }
        [ "$(now_ms)" -lt "$deadline" ] || { echo "no \"$2\" within $3 s" >&2; return 1; }
        sleep 0.01
    done
}

# measure NAME SHOWN_MARK READY_MARK EXE [ARG...]: sets NAME_startup_ms, NAME_cpu_ms,
# NAME_rss0, NAME_rss1, NAME_hwm.
measure() {
    local name=$1 shown=$2 ready=$3 exe=$4
    shift 4
    local dir="$tmp/$name"
    mkdir -p "$dir/data" "$dir/usb"
    : >"$dir/stderr"
    local t0
    t0=$(now_ms)
    CORVANA_DATA_DIR="$dir/data" CORVANA_USB_DIR="$dir/usb" LC_ALL=C TZ=UTC \
        "$exe" "$@" >/dev/null 2>"$dir/stderr" &
    app_pid=$!
    wait_for "$dir/stderr" "$shown" 60 || { tail -n 20 "$dir/stderr" >&2; exit 1; }
    local startup=$(($(now_ms) - t0))
    if [ -n "$ready" ]; then
        wait_for "$dir/stderr" "$ready" 90 || { tail -n 20 "$dir/stderr" >&2; exit 1; }
    fi
    sleep "$SETTLE_SECONDS"
    local c0 c1 rss0 rss1 hwm w0 w1
    c0=$(cpu_ticks "$app_pid")
    rss0=$(status_kb "$app_pid" VmRSS)
    w0=$(now_ms)
    sleep "$RUN_SECONDS"
    c1=$(cpu_ticks "$app_pid")
    w1=$(now_ms)
    rss1=$(status_kb "$app_pid" VmRSS)
    hwm=$(status_kb "$app_pid" VmHWM)
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    # CPU milliseconds per wall (= simulated) second of the measured time.
    local cpu_ms
    cpu_ms=$(awk -v c=$((c1 - c0)) -v t="$ticks" -v w=$((w1 - w0)) \
        'BEGIN { printf "%.1f", c / t * 1000 / (w / 1000) }')
    printf -v "${name}_startup_ms" '%s' "$startup"
    printf -v "${name}_cpu_ms" '%s' "$cpu_ms"
    printf -v "${name}_rss0" '%s' "$rss0"
    printf -v "${name}_rss1" '%s' "$rss1"
    printf -v "${name}_hwm" '%s' "$hwm"
}

echo "Measuring $RUN_SECONDS s each on $DISPLAY ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
measure floor "$FLOOR_SHOWN_MARK" "" "$BUILD/bench_floor"
measure timers "$FLOOR_SHOWN_MARK" "" "$BUILD/bench_floor" --device-timers
measure program "$PROGRAM_SHOWN_MARK" "$PROGRAM_VENTILATING_MARK" "$BUILD/corvana"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# row LABEL FIELD [no-ratio]
row() {
    local p="program_$2" f="floor_$2" t="timers_$2"
    local r1="" r2=""
    if [ -z "${3:-}" ]; then
        r1=$(ratio "${!p}" "${!f}")
        r2=$(ratio "${!p}" "${!t}")
    fi
    printf '%-30s %10s %10s %7s %14s %7s\n' "$1" "${!p}" "${!f}" "$r1" "${!t}" "$r2"
}
printf '%-30s %10s %10s %7s %14s %7s\n' "" program floor ratio "floor+timers" ratio
row "start-up to first screen (ms)" startup_ms
row "CPU per second (ms)" cpu_ms
row "peak memory VmHWM (kB)" hwm
row "VmRSS at start of run (kB)" rss0 no-ratio
row "final VmRSS (kB)" rss1
