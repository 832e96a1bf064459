#!/usr/bin/env bash
# The player through quaverly-cli play and SDL's disk driver:
# - the time from Open to the first sound at the device for a WAV, an MP3 and a FLAC
#   (bench_player_first_audio, when the build has the benchmarks);
# - CPU while playing a 10-minute MP3 in real time (the disk driver's normal pace),
#   measured over PLAY_SECONDS (default 20) of it;
# - peak memory while a 10-minute and a 60-minute file play to their end as fast as
#   the device takes them: it must not grow with the length.
# Usage: bench/player.sh [BUILD_DIR]
source "$(dirname "$0")/common.sh"
seconds="${PLAY_SECONDS:-20}"

make_file() { # minutes, output
  sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth "$(($1 * 60))" pinknoise vol 0.2 : synth "$(($1 * 60))" sine 440 vol 0.3 2>/dev/null
  case "$2" in
    *.mp3) lame --quiet -b 192 "$work/tone.wav" "$2" ;;
    *.flac) flac -s -f "$work/tone.wav" -o "$2" ;;
  esac
  rm -f "$work/tone.wav"
}

peak_kb() { # file
  env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 \
    /usr/bin/time -f "%M" -o "$work/mem" "$cli" play "$1" >/dev/null 2>&1
  cat "$work/mem"
}

echo "load: $(uptime)"
first_audio="$(dirname "$cli")/../bench/bench_player_first_audio"
if [ -x "$first_audio" ]; then
  "$first_audio" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep "_median "
else
  echo "time to first audio: build with -DQUAVERLY_BENCH=ON to measure it"
fi

make_file 10 "$work/ten.mp3"
env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  /usr/bin/time -f "%U %S %e" -o "$work/cpu" timeout -s INT "$seconds" "$cli" play "$work/ten.mp3" >/dev/null 2>&1
read -r user sys elapsed < <(tail -n 1 "$work/cpu")
awk -v u="$user" -v s="$sys" -v e="$elapsed" \
  'BEGIN { printf "CPU while playing a 10-minute MP3 in real time: %.2f %% of one core (%.2f s of CPU in %.1f s)\n", 100 * (u + s) / e, u + s, e }'

for minutes in 10 60; do
  make_file "$minutes" "$work/long.flac"
  echo "peak memory playing a $minutes-minute FLAC to its end: $(peak_kb "$work/long.flac") KB"
  make_file "$minutes" "$work/long.mp3"
  echo "peak memory playing a $minutes-minute MP3 to its end: $(peak_kb "$work/long.mp3") KB"
  rm -f "$work/long.flac" "$work/long.mp3"
done
