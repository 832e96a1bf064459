#!/usr/bin/env bash
# Times `quaverly-cli convert -j 2` (the window's conversion run: option strings,
# names, tags and cover pictures) over 8 generated 75-second WAV files converted to
# MP3 at 128 kbit/s, against `quaverly-cli batch -j 2` (bare engine jobs) and lame run
# two at a time on the same files. Goal: the run's own overhead within 3 % of batch.
#   bench/convert_vs_batch.sh [BUILD_DIR]    (default: build)
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"

for i in 1 2 3 4 5 6 7 8; do
  sox -n -r 44100 -c 2 -b 16 "$work/in$i.wav" synth 75 pinknoise vol 0.5
done
inputs=("$work"/in*.wav)
export HOME="$work/home"

convert() {
  rm -rf "$work/conv"
  "$cli" --loglevel error convert --profile mp3 --bitrate 128k -j 2 --outdir "$work/conv" "${inputs[@]}"
}
batch() {
  rm -rf "$work/out"
  "$cli" --loglevel error batch -O "-c:a libmp3lame -ac 2 -ar 44100 -b:a 128000" --ext .mp3 \
    --outdir "$work/out" -j 2 "${inputs[@]}"
}
lame_pairs() {
  mkdir -p "$work/lame"
  printf '%s\n' "${inputs[@]}" | xargs -P 2 -I{} sh -c 'lame --quiet --noreplaygain -b 128 "$1" "$2/lame/$(basename "$1" .wav).mp3"' _ {} "$work"
}

cv=$(best convert)
bt=$(best batch)
lm=$(best lame_pairs)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '%-40s %9s\n' "8 files x 75 s -> MP3 128 kbit/s" "seconds"
printf '%-40s %9.2f\n' "quaverly-cli convert -j 2" "$cv"
printf '%-40s %9.2f\n' "quaverly-cli batch -j 2" "$bt"
printf '%-40s %9.2f\n' "lame, two at a time" "$lm"
printf '%-40s %9s\n' "convert / batch (goal <= 1.03)" "$(ratio "$cv" "$bt")"
printf '%-40s %9s\n' "convert / lame two at a time" "$(ratio "$cv" "$lm")"
