#!/bin/bash
# Starts the first game on the SDL2 back end under Xvfb on a wide screen, full screen by its own default
# and then in a window by VELKGEN_WINDOW=window. Each time the player page must show whole (full screen:
# scaled to the screen's height, centred between black borders; in a window: 640 x 480), and a short
# click (press and release within a millisecond) on the first player must start a new game.
#   game1_screen_check.sh TOLVAREN2 CONVERT COMPARE [FOLDER TO KEEP THE SCREENSHOTS IN]
set -u
program="$1"
convert="$2"
compare="$3"
keep="${4:-}"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

start_xvfb "$work" 1280x720
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"

# run MODE: one start of the game in MODE ("fullscreen" by the game's default, or "window").
run() {
    local mode="$1" game="$work/$1"
    start_first_game "$mode" "$game" "$program" "$world" || return 1
    local window
    window=$(wait_for_window "^Tolvaren 2$" "$game_pid")
    [ -n "$window" ] || { echo "$mode: no window"; return 1; }
    if [ "$mode" = window ]; then
        check_screen "$mode" "$window" 640 480 "$work/game1-$mode.png" || return 1
    else
        check_screen "$mode" "$window" 1280 720 "$work/game1-$mode.png" || return 1
    fi

    # Full screen, the held mouse's motion: the cursor to the top-left corner, then onto the first player.
    # In a window the arrow is where the pointer is. A click as short as a tap.
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ "$mode" = window ]; then
        xdotool mousemove --window "$window" 277 146
    else
        xdotool mousemove --window "$window" 100 100
        sleep 0.3
        xdotool mousemove_relative -- -3000 -3000
        sleep 0.3
        xdotool mousemove_relative -- 277 146
    fi
    sleep 0.3
    xdotool click 1
    wait_for_line "$game/play/tolvaren2.log" "^------- Warp tv0001.hnm" "$game_pid" "$game/err.txt" ||
        { echo "$mode: the click on the first player started no game"; return 1; }

    stop_game "$game_pid"
    game_pid=""
}

run fullscreen || exit 1
run window || exit 1
same_picture "$work/game1-fullscreen-picture.png" "$work/game1-window-picture.png" || exit 1
echo "the player page whole full screen and in a window; a short click picked the player each time"
