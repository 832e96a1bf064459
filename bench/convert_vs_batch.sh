#!/usr/bin/env bash
# Times `quaverly-cli convert -j 2` (the window's conversion run: option strings,
# names, tags and cover pictures) over 8 generated 75-second WAV files converted to
# MP3 at 128 kbit/s, against `quaverly-cli batch -j 2` (bare engine jobs) and lame run
# two at a time on the same files. Goal: the run's own overhead within 3 % of batch.
# The three are run in turn, BENCH_RUNS rounds (default 5); the ratios are taken
# within each round, so that a busy machine slows both sides of a ratio alike, and
# their medians are printed with the median times. Builds quaverly-cli first.
#   bench/convert_vs_batch.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build "${1:-build}" --target quaverly-cli >/dev/null
BENCH_RUNS="${BENCH_RUNS:-5}"
. bench/common.sh "$@"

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


rounds=""
for _ in $(seq "$runs"); do
  rounds+="$(seconds convert) $(seconds batch) $(seconds lame_pairs)"$'\n'
done
column() { echo -n "$rounds" | awk -v c="$1" '{ print $c }' | median; }
ratio() { echo -n "$rounds" | awk -v a="$1" -v b="$2" '{ print $a / $b }' | median; }

printf '%-44s %9s\n' "8 files x 75 s -> MP3 128 kbit/s, $runs rounds" "median s"
printf '%-44s %9.2f\n' "quaverly-cli convert -j 2" "$(column 1)"
printf '%-44s %9.2f\n' "quaverly-cli batch -j 2" "$(column 2)"
printf '%-44s %9.2f\n' "lame, two at a time" "$(column 3)"
printf '%-44s %9.3f\n' "convert / batch, median of rounds (<= 1.03)" "$(ratio 1 2)"
printf '%-44s %9.3f\n' "convert / lame, median of rounds" "$(ratio 1 3)"
echo "load when done: $(uptime | sed 's/.*load average: //')"
