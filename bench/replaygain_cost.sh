#!/usr/bin/env bash
# What measuring loudness while converting costs: `quaverly-cli convert --replaygain
# album` against the same conversion without it, over one generated 10-minute WAV
# file, to MP3 (a slow encoder) and to FLAC (a fast one, where the meter weighs most).
# Goal: at most 5 % more. The two are run in turn, BENCH_RUNS rounds (default 3); the
# ratio is taken within each round and its median printed. Use a Release build.
#   bench/replaygain_cost.sh [BUILD_DIR]    (default: build)
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 600 pinknoise vol 0.5
export HOME="$work/home"

convert() {
  rm -rf "$work/out"
  "$cli" --loglevel error convert --profile "$1" -j 1 --outdir "$work/out" "${@:2}" "$work/long.wav"
}

printf '%-52s %8s %8s %7s\n' "10 min -> profile, $runs rounds" "plain s" "album s" "ratio"
for profile in mp3 flac; do
  rounds=""
  for _ in $(seq "$runs"); do
    rounds+="$(seconds convert "$profile") $(seconds convert "$profile" --replaygain album)"$'\n'
  done
  printf '%-52s %8.2f %8.2f %7.3f\n' "$profile, median of rounds (ratio <= 1.05)" \
    "$(echo -n "$rounds" | awk '{ print $1 }' | median)" \
    "$(echo -n "$rounds" | awk '{ print $2 }' | median)" \
    "$(echo -n "$rounds" | awk '{ print $2 / $1 }' | median)"
done
echo "load when done: $(uptime | sed 's/.*load average: //')"
