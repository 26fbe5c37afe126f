#!/usr/bin/env bash
# Writes requests of the Bluetooth transfer protocol to standard output, for build/btpipe:
#
#   tools/bt-requests.sh COMMAND[:WORD,...]... > requests.bin
#
# Each argument is one request: the command number, then after a colon the request's data as
# unsigned 32-bit words separated by commas (for the mission commands the mission number and
# the start time in ms). For example "1 4 6:1 256:1,0": open, the number of stored missions,
# the record of mission 1, its trend entries from the start. Every request gets a correct
# header (protocol 0x24, frame type 1, its position as sequence number, both checksums).
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND[:WORD,...]... > requests.bin" >&2
    exit 2
fi

# One's complement sum of the little-endian 16-bit words of the bytes, complemented; 0xFFFF
# for no bytes.
checksum() {
    local -a bytes=("$@")
    [ ${#bytes[@]} -eq 0 ] && { echo $((0xFFFF)); return; }
    local sum=0 i
    for i in "${!bytes[@]}"; do
        if [ $((i % 2)) -eq 0 ]; then
            sum=$((sum + bytes[i]))
        else
            sum=$((sum + (bytes[i] << 8)))
        fi
    done
    while [ $sum -gt $((0xFFFF)) ]; do
        sum=$(((sum >> 16) + (sum & 0xFFFF)))
    done
    echo $((~sum & 0xFFFF))
}

# little_endian VALUE COUNT: the value's bytes, lowest first.
little_endian() {
    local value=$1 count=$2 i
    for ((i = 0; i < count; i++)); do
        echo $(((value >> (8 * i)) & 0xFF))
    done
}

emit() {
    local byte
    for byte in "$@"; do
        printf "\\$(printf '%03o' "$byte")"
    done
}

# Written at the end, so that a bad argument leaves no requests half made.
out=()
sequence=0
for request in "$@"; do
    command=${request%%:*}
    words=""
    [ "$request" != "$command" ] && words=${request#*:}
    if ! [[ $command =~ ^[0-9]{1,5}$ ]] || [ $((10#$command)) -gt 65535 ] \
        || ! [[ $words =~ ^([0-9]+(,[0-9]+)*)?$ ]]; then
        echo "$0: not a request: $request" >&2
        exit 2
    fi
    command=$((10#$command))
    data=()
    if [ -n "$words" ]; then
        IFS=, read -r -a values <<<"$words"
        for value in "${values[@]}"; do
            if [ ${#value} -gt 10 ] || [ $((10#$value)) -gt 4294967295 ]; then
                echo "$0: not a 32-bit word: $value" >&2
                exit 2
            fi
            mapfile -t -O ${#data[@]} data < <(little_endian $((10#$value)) 4)
        done
    fi
    dataChecksum=0
    [ ${#data[@]} -gt 0 ] && dataChecksum=$(checksum "${data[@]}")
    sequence=$(((sequence + 1) & 0xFF))
    # protocol, marker, frame type, sequence, header checksum (0 while it is computed), data
    # checksum, data length, command, status
    header=($((0x24)) 0 1 "$sequence" 0 0)
    mapfile -t -O ${#header[@]} header < <(little_endian "$dataChecksum" 2)
    mapfile -t -O ${#header[@]} header < <(little_endian ${#data[@]} 4)
    mapfile -t -O ${#header[@]} header < <(little_endian "$command" 2)
    header+=(0 0)
    headerChecksum=$(checksum "${header[@]}")
    header[4]=$((headerChecksum & 0xFF))
    header[5]=$((headerChecksum >> 8))
    out+=("${header[@]}" ${data[@]+"${data[@]}"})
done
emit "${out[@]}"
