#!/bin/bash
# Starts the first game in a window on the SDL2 back end under Xvfb, on the sample world of the test
# world1.build: the window is an application window (no transient owner); once the intros have played, a
# click on the player page's first player starts a new game and the first view (the hall, facing the chest)
# must show in the window. The window holds the pointer there: relative steps of 20 turn the view on past a
# full circle (157 steps come round to the chest again) and as many back return to it. The window's close
# button must end the game with exit code 0 and its settings written.
#   game1_window_check.sh TOLVAREN2 X11_CLOSE COMPARE X11_PROBE
set -u
program="$1"
close="$2"
compare="$3"
probe="$4"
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
wait_for_player_page "$game_pid" || exit 1
page_window=$(find_window "$title")
[ -n "$page_window" ] || { echo "no window"; exit 1; }
xprop -id "$page_window" WM_TRANSIENT_FOR | grep -q "not found" || { echo "a transient window"; exit 1; }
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
window="" pixel="" shown="" deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; cat "$work/err.txt"; exit 1; }
    window=$(find_window "$title")
    if [ -n "$window" ] && read -r x y _ _ < <(window_geometry "$window" 2>/dev/null) && [ -n "${y:-}" ] &&
        pixel=$("$probe" pixel $((x + 300)) $((y + 270)) 2>"$work/probe.log"); then
        read -r red green blue <<<"$pixel"
        [ -n "${green:-}" ] && [ "$green" -gt $((red + 40)) ] && [ "$green" -gt $((blue + 40)) ] &&
            { shown=yes; break; }
    fi
    sleep 0.5
done
[ -n "$shown" ] || { echo "the first view is not shown: pixel ${pixel:-unread}"; cat "$work/probe.log"; exit 1; }

# difference A B: the root-mean-square difference of two pictures, 0 to 1.
difference() {
    "$compare" -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/'
}
# turn STEPS SIGN SHOT: relative steps of 20 to the right (SIGN 1) or left (-1), one xdotool for them all,
# then the window's picture once the view's glide has settled. The steps are 19 and 21 in turn: SDL drops a
# raw motion that repeats the one before within the same millisecond, as a busy server may stamp them.
turn() {
    local steps=() step
    for step in $(seq "$1"); do
        steps+=(mousemove_relative -- $(($2 * (step % 2 == 1 ? 19 : 21))) 0 sleep 0.02)
    done
    xdotool "${steps[@]}"
    sleep 2
    import -window "$window" "$3" 2>/dev/null
}
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 320 240
sleep 1
import -window "$window" "$work/start.png" 2>/dev/null || { echo "no picture of the view"; exit 1; }
# Half a turn: the chest is behind; a whole one: ahead again; back as far: where it started.
turn 78 1 "$work/half.png"
turn 79 1 "$work/whole.png"
turn 157 -1 "$work/back.png"
half=$(difference "$work/start.png" "$work/half.png")
whole=$(difference "$work/start.png" "$work/whole.png")
back=$(difference "$work/start.png" "$work/back.png")
awk -v h="$half" -v w="$whole" -v b="$back" 'BEGIN { exit !(h > 0.1 && w < 0.08 && b < 0.03) }' ||
    { echo "the view did not turn round in the window: differences half $half, whole $whole, back $back"; exit 1; }

"$close" "$window" || { echo "cannot send the close message"; exit 1; }
ended_with_settings "the close" "$work/err.txt" "$work/game/tolvar2.cfg" || exit 1
echo "first view shown in the window and turned round there (differences $half, $whole, $back); the close" \
    "button ended the game with 0"
