#!/usr/bin/env bash
# Times `quaverly-cli job` against the encoders' own tools on the same generated input,
# BENCH_RUNS pairs run in turn, and prints the medians of the times and of the pairs'
# ratios (goal: 1.05 or less), then the engine's peak memory for a
# 10-minute and a 60-minute input (goal: the same for both).
#   bench/engine_vs_tools.sh [BUILD_DIR]    (default: build)
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"

sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 2 -b 24 "$work/in48.wav" synth 600 pinknoise vol 0.5


job() { "$cli" --loglevel error job "$@"; }

printf '%-34s %9s %9s %7s\n' "case (10-minute input)" "tool s" "engine s" "ratio"
compare() {
  local name="$1"; shift
  local split
  for ((split = 1; split <= $#; split++)); do [ "${!split}" = "--" ] && break; done
  local tool=("${@:1:split-1}") engine=("${@:split+1}")
  # The two run in turn and each pair gives a ratio: this machine's speed drifts by
  # more than the differences measured, so runs of one after runs of the other mislead.
  local t e times="" ratios=""
  for _ in $(seq "$runs"); do
    t=$(seconds "${tool[@]}")
    e=$(seconds "${engine[@]}")
    times+="$t $e"$'\n'
    ratios+="$(awk -v e="$e" -v t="$t" 'BEGIN { print e / t }')"$'\n'
  done
  printf '%-34s %9.2f %9.2f %7.3f\n' "$name" \
    "$(awk 'NF { print $1 }' <<<"$times" | median)" "$(awk 'NF { print $2 }' <<<"$times" | median)" \
    "$(awk 'NF' <<<"$ratios" | median)"
}

# lame's own tool also measures ReplayGain unless told not to; the library does not, so
# --noreplaygain keeps the work the same (both use lame's default quality, 3).
compare "MP3 128 kbit/s CBR (lame -b 128)" \
  lame --quiet --noreplaygain -b 128 "$work/in.wav" "$work/t.mp3" -- \
  job -i "$work/in.wav" -o "$work/e.mp3" -O "-c:a libmp3lame -b:a 128k"
compare "FLAC (flac -5)" \
  flac -s -f -5 -o "$work/t.flac" "$work/in.wav" -- \
  job -i "$work/in.wav" -o "$work/e.flac" -O "-c:a flac -compression_level 5"
compare "Ogg Vorbis (oggenc, quality 3)" \
  oggenc -Q -q 3 -o "$work/t.ogg" "$work/in.wav" -- \
  job -i "$work/in.wav" -o "$work/e.ogg" -O "-c:a libvorbis -q:a 3"
compare "Ogg Vorbis (oggenc, quality 4)" \
  oggenc -Q -q 4 -o "$work/t4.ogg" "$work/in.wav" -- \
  job -i "$work/in.wav" -o "$work/e4.ogg" -O "-c:a libvorbis -q:a 4"
# The same AAC encoder and MP4 muxing, driven by GStreamer. Its element shows the
# encoder's yes/no/auto options as yes/no properties and sets every one, so the
# default "auto" of aac_ms (choose mid/side stereo band by band) arrives as "yes"
# (mid/side everywhere), which skips that search: a third less work. The engine is
# given the same setting, so both do the same work; its own default searches.
compare "AAC 128 kbit/s M4A (GStreamer)" \
  gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! audioconvert \
    ! avenc_aac bitrate=128000 ! mp4mux ! filesink location="$work/t.m4a" -- \
  job -i "$work/in.wav" -o "$work/e.m4a" -O "-c:a aac -b:a 128k -aac_ms 1"
compare "Opus 96 kbit/s (opusenc)" \
  opusenc --quiet --bitrate 96 "$work/in.wav" "$work/t.opus" -- \
  job -i "$work/in.wav" -o "$work/e.opus" -O "-c:a libopus -b:a 96k"
compare "48k/24 -> 44.1k/16 WAV (sox)" \
  sox "$work/in48.wav" -b 16 "$work/t.wav" rate 44100 -- \
  job -i "$work/in48.wav" -o "$work/e.wav" -O "-ar 44100 -c:a pcm_s16le"

echo
sox -n -r 44100 -c 2 -b 16 "$work/in60.wav" synth 3600 pinknoise vol 0.5
printf '%-34s %12s\n' "peak memory, WAV -> MP3" "max RSS kB"
for input in in.wav in60.wav; do
  rss=$(/usr/bin/time -f %M "$cli" --loglevel error job -i "$work/$input" -o "$work/m.mp3" \
    -O "-c:a libmp3lame -b:a 128k" 2>&1 >/dev/null | tail -1)
  printf '%-34s %12s\n' "$([ $input = in.wav ] && echo 10 || echo 60)-minute input" "$rss"
done
