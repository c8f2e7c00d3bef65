#!/bin/bash
# Starts the first game in a window on the SDL2 back end under Xvfb, on the sample world of the test
# world1.build: once the intros have played, a click on the player page's first player starts a new game
# and the first view (the hall, facing the chest) must show in the window; the window's close button must
# end the game with exit code 0 and its settings written.
#   game1_window_check.sh TOLVAREN2 X11_CLOSE CONVERT
set -u
program="$1"
close="$2"
convert="$3"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"

source "$(dirname "$0")/xvfb.sh"
begin_check

# The game's window once it is shown; nothing when there is none.
find_window() {
    for candidate in $(xdotool search --name "^Tolvaren 2$" 2>/dev/null); do
        if xwininfo -id "$candidate" 2>/dev/null | grep -q "IsViewable"; then
            echo "$candidate"
            return
        fi
    done
}
start_xvfb "$work"
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC

mkdir -p "$work/game" "$work/config"
cp -R "$world/install/." "$work/game/"
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
export XDG_CONFIG_HOME="$work/config"
# The settings of a first start, but in a window (byte 8, the full-screen flag, 0).
printf '\0\0\0\0\320\007\0\0\0\001\001\0\001\0\0\177\0\0\0\144\0\0\0\177\0\0\0\200\002\0\0\340\001\0\0' \
    >"$work/game/tolvar2.cfg"

(cd "$work/game" && exec "$program" >"$work/out.txt" 2>"$work/err.txt") &
game_pid=$!

# The player page shows once the intros have played: in a window the arrow is where the pointer is, so the
# pointer goes onto the first player, who starts a new game.
for _ in $(seq 300); do
    grep -q "intro02.apc" "$work/game/tolvaren2.log" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; cat "$work/err.txt"; exit 1; }
    sleep 0.1
done
sleep 1
page_window=$(find_window)
[ -n "$page_window" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$page_window" 2>/dev/null || true
xdotool mousemove --window "$page_window" 277 146
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1

# The first view is entered once the player is picked.
for _ in $(seq 300); do
    grep -q "^------- Warp tv0001.hnm" "$work/game/tolvaren2.log" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; cat "$work/err.txt"; exit 1; }
    sleep 0.1
done
grep -q "^------- Warp tv0001.hnm" "$work/game/tolvaren2.log" || { echo "no first view"; exit 1; }
sleep 1

window=$(find_window)
[ -n "$window" ] || { echo "no window"; exit 1; }

# The chest lies at the middle of the picture: green, under the cross.
import -window "$window" "$work/shot.png" 2>"$work/import.log" || { cat "$work/import.log"; exit 1; }
pixel=$("$convert" "$work/shot.png" -crop 1x1+300+270 -depth 8 txt:- | tail -1)
read -r red green blue < <(echo "$pixel" | sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | tr -d '.' )
if [ -z "${green:-}" ] || [ "$green" -le $((red + 40)) ] || [ "$green" -le $((blue + 40)) ]; then
    echo "the first view is not shown: pixel $pixel"; exit 1
fi

"$close" "$window" || { echo "cannot send the close message"; exit 1; }
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$game_pid"
status=$?
game_pid=""
if [ "$status" != 0 ]; then
    echo "exit status $status"; tail -20 "$work/err.txt"; exit 1
fi
size=$(stat -c %s "$work/game/tolvar2.cfg")
[ "$size" = 35 ] || { echo "settings of $size bytes"; exit 1; }
echo "first view shown in the window; the close button ended the game with 0"
