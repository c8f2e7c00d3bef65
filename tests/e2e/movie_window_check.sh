#!/bin/bash
# Plays the sample world's prologue (640 x 480, stereo sound) through the movie library under Xvfb with
# SDL's disk audio: the library opens its own window, titled "Hobra 0.2 by Velk R&D", which shows, and the
# program ends by itself with 0 once the movie has played. Without Xvfb it is skipped (77).
#   movie_window_check.sh MOVIE_PLAY WORLD2_DIR (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2_dir="$2"
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
work=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
trap 'end_check $? "$player_pid"' EXIT
player_pid=""
xvfb_pid=""

movie=$(find "$world2_dir" -name "Prologue.hnm" | head -n 1)
[ -n "$movie" ] || { echo "the world has no Prologue.hnm"; exit 1; }

start_xvfb "$work"
unset VELKGEN_BACKEND
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"

"$program" "$movie" >"$work/out.txt" 2>"$work/err.txt" &
player_pid=$!

if [ -z "$(wait_for_window "^Hobra 0\.2 by Velk R&D$" "$player_pid")" ]; then
    echo "the movie's window did not show"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi
echo "the movie's window shows"

ended=""
for _ in {1..600}; do
    kill -0 "$player_pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
done
[ -n "$ended" ] || { echo "the movie did not end by itself"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
wait "$player_pid"
status=$?
player_pid=""
cat "$work/out.txt"
if [ "$status" -ne 0 ]; then
    echo "the player ended with $status"; cat "$work/err.txt"; exit 1
fi
[ -s "$work/sound.raw" ] || { echo "no sound went to the audio driver"; exit 1; }
echo "the movie played with its sound and the player ended with 0"
