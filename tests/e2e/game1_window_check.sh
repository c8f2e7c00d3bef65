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

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

title="^Tolvaren 2$"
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
wait_for_line "$work/game/tolvaren2.log" "intro02.apc" "$game_pid" "$work/err.txt" || exit 1
wait_for_player_page "$game_pid" "$work/page.png" || exit 1
page_window=$(find_window "$title")
[ -n "$page_window" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$page_window" 2>/dev/null || true
xdotool mousemove --window "$page_window" 277 146
sleep 0.3
xdotool mousedown 1
sleep 0.2
xdotool mouseup 1

# The first view is entered once the player is picked, and then drawn: the chest lies at the middle of
# the picture, green, under the cross.
wait_for_line "$work/game/tolvaren2.log" "^------- Warp tv0001.hnm" "$game_pid" "$work/err.txt" ||
    { echo "no first view"; exit 1; }
window="" pixel="" shown=""
for _ in $(seq 240); do
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; cat "$work/err.txt"; exit 1; }
    window=$(find_window "$title")
    if [ -n "$window" ] && import -window "$window" "$work/shot.png" 2>"$work/import.log"; then
        pixel=$("$convert" "$work/shot.png" -crop 1x1+300+270 -depth 8 txt:- | tail -1)
        read -r red green blue < <(echo "$pixel" | sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | tr -d '.')
        [ -n "${green:-}" ] && [ "$green" -gt $((red + 40)) ] && [ "$green" -gt $((blue + 40)) ] &&
            { shown=yes; break; }
    fi
    sleep 0.5
done
[ -n "$shown" ] || { echo "the first view is not shown: pixel ${pixel:-unread}"; cat "$work/import.log"; exit 1; }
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
