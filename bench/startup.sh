#!/usr/bin/env bash
# Start-up time, medians of BENCH_RUNS (default 20) runs, in milliseconds of wall-clock
# time and of processor time (user + system; on a busy machine wall-clock time mostly
# measures the wait for a processor):
#  - `quaverly-cli probe` on a one-second file, as built, and the same with the device
#    and filter libraries loaded at start as well (as a program linked against them
#    pays on every start);
#  - the window, from launch until it is on screen (under Xvfb at 1280x800 when no
#    display is set; needs xwininfo and xev).
# Usage: bench/startup.sh [BUILD_DIR]
if [ -z "${DISPLAY:-}" ] && [ -z "${STARTUP_BENCH_NO_XVFB:-}" ]; then
  exec env STARTUP_BENCH_NO_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${BENCH_RUNS:-20}"
gui="$(dirname "$cli")/quaverly"
ticks=$(getconf CLK_TCK)

# Runs a command printing "wall cpu" $runs times; prints the median of each column.
medians() {
  local rows
  rows=$(for _ in $(seq "$runs"); do "$@"; done)
  for column in 1 2; do
    echo "$rows" | awk -v c="$column" '{ print $c }' | sort -n |
      awk '{ t[NR] = $1 } END { printf "%s ", t[int((NR + 1) / 2)] }'
  done
}

probe_once() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time env "$@" "$cli" probe "$work/short.wav" >/dev/null 2>&1; } 2>&1)
  echo "$t" | awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }'
}

# Qt also makes a hidden 1x1 window of the same name; the main window has a class.
main_window_id() {
  xwininfo -root -tree 2>/dev/null | awk '/"Quaverly": \("quaverly"/ { print $1; exit }'
}

# The X server tells a watcher of the root window when a window is mapped, and each
# report is stamped as it comes in (window numbers come back in later starts).
# Looking with xwininfo instead costs a process start a look (10 to 80 ms on a small
# virtual machine), so the window was seen that much late, and the looking kept a
# processor busy while the program started.
stamp_maps() {
  local line
  while IFS= read -r line; do
    [[ $line == MapNotify* ]] || continue
    IFS= read -r line
    [[ $line =~ window\ (0x[0-9a-f]+) ]] && echo "$EPOCHREALTIME ${BASH_REMATCH[1]}"
  done
}

# When window $1 was first mapped after time $2, if it was.
mapped_since() {
  awk -v id="$1" -v t="$2" '$2 == id && $1 > t { print $1; exit }' "$work/maps"
}

# Launch to the main window being mapped; the program is ended afterwards. The
# processor time is the program's when it is seen, a little after.
window_once() {
  local start pid id shown cpu
  start=$EPOCHREALTIME
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$gui" >"$work/gui.log" 2>&1 &
  pid=$!
  until id=$(main_window_id) && [ -n "$id" ] && shown=$(mapped_since "$id" "$start") &&
    [ -n "$shown" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "quaverly ended before its window showed (exit status $?):" >&2
      cat "$work/gui.log" >&2
      return 1
    fi
    sleep 0.02
  done
  cpu=$(awk -v hz="$ticks" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$pid/stat")
  echo "$(awk -v a="$start" -v b="$shown" 'BEGIN { print int((b - a) * 1000) }') $cpu"
  kill "$pid"
  wait "$pid" 2>/dev/null
}

sox -n -r 44100 -c 2 "$work/short.wav" trim 0 1
mkdir -p "$work/home"
preload="$(ldconfig -p | awk '/libavdevice\.so\.[0-9]+ |libavfilter\.so\.[0-9]+ / { print $NF }' |
  sort -u | paste -sd:)"

echo "shared libraries at start: $(ldd "$cli" | wc -l) (quaverly-cli), $(ldd "$gui" | wc -l) (quaverly)"
echo "                                          wall ms  cpu ms"
printf "probe, as built:                          %s\n" "$(medians probe_once)"
printf "probe, device and filter loaded at start: %s\n" "$(medians probe_once LD_PRELOAD="$preload")"
if [ -x "$gui" ] && command -v xwininfo >/dev/null && command -v xev >/dev/null; then
  exec {maps}< <(stdbuf -oL xev -root -event substructure 2>/dev/null)
  watcher=$!
  stamp_maps <&"$maps" >"$work/maps" &
  sleep 0.5 # the watcher is listening
  window_once >/dev/null # the first start makes the documents folders
  printf "window, launch to shown:                  %s\n" "$(medians window_once)"
  kill "$watcher"
fi
