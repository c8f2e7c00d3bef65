#!/bin/bash
# Starts the second game on its sample world on the SDL2 back end under Xvfb on a wide screen, full screen
# as it always chooses and then in a window by VELKGEN_WINDOW=window. Each time the main menu must show
# whole (full screen: scaled to the screen's height, centred between black borders; in a window:
# 640 x 480); a short click where the screen shows the menu's quit entry must ask the question, and a
# click on its answer yes must end the game with code 0.
#   nelom_screen_check.sh NELOM WORLD2 WORLD2_DIR CONVERT COMPARE X11_PROBE [FOLDER TO KEEP THE SCREENSHOTS IN]
# (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
convert="$4"
compare="$5"
probe="$6"
keep="${7:-}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

export XDG_CONFIG_HOME="$work/config"
start_xvfb "$work" 1280x720
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW

# click_picture WINDOW X Y: a short click (press and release within a millisecond) where the screen shows
# the picture's pixel (X, Y).
click_picture() {
    local wx wy ww wh px py pw ph
    read -r wx wy ww wh < <(window_geometry "$1")
    read -r px py pw ph < <(fit_picture "$ww" "$wh")
    xdotool mousemove $((wx + px + ($2 * pw + pw / 2) / 640)) $((wy + py + ($3 * ph + ph / 2) / 480))
    sleep 0.3
    xdotool click 1
}

# run MODE: one start of the game in MODE ("fullscreen", its own choice, or "window").
run() {
    local mode="$1" game="$work/$1"
    "$world2" install "$world2_dir" "$game/play" "$program" >/dev/null || return 1
    # The installer leaves the user's settings alone: the disc is named here.
    export VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc"
    if [ "$mode" = window ]; then
        (cd "$game/play" && VELKGEN_WINDOW=window exec ./nelom -nosound -nofmv >"$game/out.txt" 2>"$game/err.txt") &
    else
        (cd "$game/play" && exec ./nelom -nosound -nofmv >"$game/out.txt" 2>"$game/err.txt") &
    fi
    game_pid=$!

    # The main menu (its background, whatever the game shows while it loads), and the pointer at the
    # middle of the screen, where the game's cursor then is.
    local window
    window=$(wait_for_picture "^N.{1,2}lom$" "$world2_dir/install/Data/Spr/SAbg.jpg" "$game_pid") ||
        { echo "$mode: no main menu"; cat "$game/err.txt"; return 1; }
    xdotool mousemove 640 360
    if [ "$mode" = window ]; then
        check_screen "$mode" "$window" 640 480 "$work/nelom-$mode.png" || return 1
    else
        check_screen "$mode" "$window" 1280 720 "$work/nelom-$mode.png" || return 1
    fi

    # Quit, at the bottom of the menu: the question box covers the middle of the picture.
    click_picture "$window" 320 448
    local wx wy ww wh px py pw ph box before now asked=""
    read -r wx wy ww wh < <(window_geometry "$window")
    read -r px py pw ph < <(fit_picture "$ww" "$wh")
    box="$((pw / 4))x$((ph / 8))+$((wx + px + pw * 3 / 8))+$((wy + py + ph * 5 / 16))"
    before=$(mean_level "$work/nelom-$mode.png" "$box")
    for _ in {1..60}; do
        sleep 0.5
        now=$("$probe" mean $((wx + px + pw * 3 / 8)) $((wy + py + ph * 5 / 16)) $((pw / 4)) $((ph / 8))) || continue
        if awk -v a="$before" -v b="$now" 'BEGIN { exit !(a - b > 0.02 || b - a > 0.02) }'; then
            asked=1
            break
        fi
    done
    [ -n "$keep" ] && import -window root "$keep/nelom-$mode-question.png"
    [ -n "$asked" ] || { echo "$mode: the click on quit asked nothing"; return 1; }
    # Yes, the question's left answer: the game ends with 0. A busy game may not take the first click
    # yet: it is clicked again while the game runs.
    local attempt
    for attempt in {1..12}; do
        click_picture "$window" 260 296
        for _ in {1..50}; do
            kill -0 "$game_pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        echo "$mode: the answer yes did not end the game"; stop_game "$game_pid"; game_pid=""; return 1
    fi
    wait "$game_pid"
    local code=$?
    game_pid=""
    [ "$code" = 0 ] || { echo "$mode: exit code $code"; tail -20 "$game/err.txt"; return 1; }
}

# No leak check at the game's exit: its tracer stops every thread, and with the window system's threads
# winding down it can itself crash now and then ("LeakSanitizer has encountered a fatal error", "Tracer
# caught signal 11") and end a clean run with 1, full screen as in a window. The headless tests keep it.
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
run fullscreen || exit 1
run window || exit 1
same_picture "$work/nelom-fullscreen-picture.png" "$work/nelom-window-picture.png" || exit 1
echo "the main menu whole full screen and in a window; its quit entry clicked by its place each time"
