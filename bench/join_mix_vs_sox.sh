#!/usr/bin/env bash
# Times `quaverly-cli convert --mix` and `--join` against sox on the same generated
# files and prints the ratios (goal: 1.10 or less): a 10-minute and a 5-minute file
# mixed to 16-bit WAV (sox -m) and to MP3 at 128 kbit/s (sox -m piped into lame), and
# 8 files of 75 s joined to MP3 (sox concatenation piped into lame). sox mixes
# without attenuation here and pads the shorter file with silence, as --mix silence does.
# The two commands run in turn (tool, ours, tool, ours ...) and the ratio is taken
# pair by pair, so that a machine whose load drifts still gives a fair median; the
# CPU seconds (user + system) of each run are compared the same way.
#   bench/join_mix_vs_sox.sh [BUILD_DIR]    (default: build; BENCH_RUNS pairs, default 3)
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"

sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 600 pinknoise vol 0.3
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 300 sine 440 vol 0.3
for i in 1 2 3 4 5 6 7 8; do
  sox -n -r 44100 -c 2 -b 16 "$work/part$i.wav" synth 75 pinknoise vol 0.5
done
parts=("$work"/part*.wav)

convert() {
  rm -rf "$work/out"
  "$cli" --loglevel error convert --outdir "$work/out" "$@"
}
sox_mix_wav() { sox -m -v 1 "$work/long.wav" -v 1 "$work/short.wav" -b 16 "$work/t.wav"; }
sox_mix_mp3() {
  sox -m -v 1 "$work/long.wav" -v 1 "$work/short.wav" -b 16 -t wav - |
    lame --quiet --noreplaygain -b 128 - "$work/t.mp3"
}
sox_join_mp3() { sox "${parts[@]}" -t wav - | lame --quiet --noreplaygain -b 128 - "$work/t.mp3"; }

# Wall and CPU seconds (user + system, children included) of one run of a command.
timed() {
  local TIMEFORMAT='%R %U %S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{ print $1, $2 + $3 }' <<<"$line"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load: $(uptime | sed 's/.*load average/load average/')"
printf '%-40s %8s %8s %10s %10s\n' "case" "sox s" "ours s" "wall ratio" "cpu ratio"
compare() {
  local name="$1" tool="$2"; shift 2
  local walls=() cpus=() ratios=() cpuratios=() t e tw tc ew ec
  for _ in $(seq "$runs"); do
    read -r tw tc <<<"$(timed "$tool")"
    read -r ew ec <<<"$(timed convert "$@")"
    walls+=("$tw"); cpus+=("$ew")
    ratios+=("$(awk -v e="$ew" -v t="$tw" 'BEGIN { print e / t }')")
    cpuratios+=("$(awk -v e="$ec" -v t="$tc" 'BEGIN { print e / t }')")
  done
  t=$(printf '%s\n' "${walls[@]}" | median)
  e=$(printf '%s\n' "${cpus[@]}" | median)
  printf '%-40s %8.2f %8.2f %10.3f %10.3f\n' "$name" "$t" "$e" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${cpuratios[@]}" | median)"
}
compare "mix 10 min + 5 min -> WAV 16-bit" sox_mix_wav \
  --profile wav --mix silence "$work/long.wav" "$work/short.wav"
compare "mix 10 min + 5 min -> MP3 128 kbit/s" sox_mix_mp3 \
  --profile mp3 --bitrate 128k --mix silence "$work/long.wav" "$work/short.wav"
compare "join 8 x 75 s -> MP3 128 kbit/s" sox_join_mp3 \
  --profile mp3 --bitrate 128k --join "${parts[@]}"
