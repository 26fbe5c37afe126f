#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a higher floor than its own, except where
# the table of exceptions below names that include. The floors are those of the README's
# "Layout"; change both together.
set -euo pipefail
cd "$(dirname "$0")/.."

# Floors, higher numbers higher up: "floor pattern". A file takes the floor of the first
# pattern that matches its path under src/ (a shell pattern, where * also crosses "/"), so
# the narrower patterns come first. A file may include headers of its own floor or lower.
FLOORS='
12 app/main.cpp
11 shell/*
10 servicemode/*
10 control/corvanatransportsteuernprocess.*
10 control/onlinetestsrunner.*
10 app/globalalloc.*
9 missions/*
9 menus/*
8 alarms/*
7 display/*
5 control/sim/*
4 control/link/*
6 control/*
3 datapool/*
1 platform/*
1 app/*
'

# Includes that reach up on purpose: "file header reason", both as shell patterns under src/.
EXCEPTIONS='
display/corvanatransportsteuernview.cpp control/corvanatransportsteuernprocess.h the main view creates its controller
display/corvanatransportsteuernview.cpp alarms/* the main view creates the alarm view manager and marks limit alarms
datapool/datenpool.cpp control/datenreduzieren.h the data pool owns the GUI side of the link
control/sim/breathsimulationmodel.cpp control/datenreduzieren.h the breath model reads the commanded settings
control/link/sensorinterface.cpp control/sim/sensorsimulation.h the sensor interface attaches the simulated board
platform/iomanager.cpp control/link/sensorinterface.h the platform creates the sensor interface
platform/iomanager.cpp alarms/alarmmanager.h the fatal path logs the alarm manager'"'"'s error-log entry
'

floor_patterns=()
floor_numbers=()
while read -r number pattern; do
    [ -n "$number" ] || continue
    floor_numbers+=("$number")
    floor_patterns+=("$pattern")
done <<<"$FLOORS"

exception_files=()
exception_headers=()
exception_used=()
while read -r file header _; do
    [ -n "$file" ] || continue
    exception_files+=("$file")
    exception_headers+=("$header")
    exception_used+=(0)
done <<<"$EXCEPTIONS"

# The floor of a path under src/, empty when no pattern matches.
floor_of() {
    local i
    for i in "${!floor_patterns[@]}"; do
        # shellcheck disable=SC2254
        case "$1" in
        ${floor_patterns[$i]})
            echo "${floor_numbers[$i]}"
            return
            ;;
        esac
    done
}

# Marks and succeeds when the include is a named exception.
is_exception() {
    local i
    for i in "${!exception_files[@]}"; do
        # shellcheck disable=SC2254
        case "$1" in
        ${exception_files[$i]}) ;;
        *) continue ;;
        esac
        # shellcheck disable=SC2254
        case "$2" in
        ${exception_headers[$i]})
            exception_used[i]=1
            return 0
            ;;
        esac
    done
    return 1
}

failures=0
declare -A floors
while IFS= read -r -d '' path; do
    file="${path#src/}"
    if [ -z "${floors[$file]+set}" ]; then
        floors[$file]="$(floor_of "$file")"
    fi
    own="${floors[$file]}"
    if [ -z "$own" ]; then
        echo "check-floors: src/$file has no floor; add its folder to tools/check-floors.sh" >&2
        failures=$((failures + 1))
        continue
    fi
    dir="$(dirname "$file")"
    while read -r form include; do
        # A quoted include is found beside the including file first, then from src/; one in
        # angle brackets only from src/ (the library's include path); anything else is not ours.
        if [ "$form" = quoted ] && [ -f "src/$dir/$include" ]; then
            header="$dir/$include"
        elif [ -f "src/$include" ]; then
            header="$include"
        else
            continue
        fi
        case "$header" in
        *..*) header="$(realpath -m --relative-to=src "src/$header")" ;;
        esac
        if [ -z "${floors[$header]+set}" ]; then
            floors[$header]="$(floor_of "$header")"
        fi
        theirs="${floors[$header]}"
        if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ] && ! is_exception "$file" "$header"; then
            echo "check-floors: src/$file (floor $own) includes $header (floor $theirs)" >&2
            failures=$((failures + 1))
        fi
    done < <(sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quoted \1/p' \
        -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/angled \1/p' "$path")
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) -print0 | sort -z)

for i in "${!exception_files[@]}"; do
    if [ "${exception_used[$i]}" -eq 0 ]; then
        echo "check-floors: exception no longer needed: ${exception_files[$i]} -> ${exception_headers[$i]}" >&2
        failures=$((failures + 1))
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "check-floors: $failures problem(s); see the README's \"Layout\"" >&2
    exit 1
fi
echo "check-floors: every include of src/ keeps to its floor"
