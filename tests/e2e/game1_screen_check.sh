#!/bin/bash
# Starts the first game on the SDL2 back end under Xvfb on a wide screen, full screen by its own default
# and then in a window by VELKGEN_WINDOW=window. Each time the player page must show whole (full screen:
# scaled to the screen's height, centred between black borders; in a window: 640 x 480), and a short
# click (press and release within a millisecond) on the first player must start a new game. Full screen,
# over a black border the pointer is the system's arrow and the game draws none of its own. The window
# runs under a window manager that follows the usual hints (openbox): the window has its caption and is no
# transient; over its player page the system's cursor is hidden, and the game's arrow goes with the
# pointer out by the window's left edge; with another window in front the pointer over the game is the
# system's arrow, and the one click that gives the game the focus back picks the player; Alt+Enter makes
# it full screen over the whole screen without decoration, showing the same picture, and back in a window
# it lies where it lay, twice over; and the manager's close (Alt+F4) ends the game with 0 and its settings
# written. The full-screen run ends by another client's close request (CLOSE, as the close button sends
# it).
#   game1_screen_check.sh TOLVAREN2 CONVERT COMPARE CLOSE X11_PROBE [FOLDER TO KEEP THE SCREENSHOTS IN]
set -u
program="$1"
convert="$2"
compare="$3"
close="$4"
probe="$5"
keep="${6:-}"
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
        # The manager's caption above the window, and no transient owner.
        read -r _ _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed -E 's/.*= //; s/,//g')
        [ "${top:-0}" -gt 0 ] || { echo "$mode: no caption over the window"; return 1; }
        xprop -id "$window" WM_TRANSIENT_FOR | grep -q "not found" || { echo "$mode: a transient window"; return 1; }
    else
        check_screen "$mode" "$window" 1280 720 "$work/game1-$mode.png" || return 1
    fi

    # The arrow is where the pointer is, in a window and full screen (where the pointer is moved as a mouse
    # moves it, by relative motion). A click as short as a tap.
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ "$mode" = window ]; then
        # One arrow: over the player page the system's cursor is hidden, as the game draws its own.
        xdotool mousemove --window "$window" 277 146
        cursor_is blank "$mode: over the player page" || return 1
        # Out through the window's left edge, as a hand moves it: the game's arrow goes with the pointer.
        xdotool mousemove --window "$window" 100 300
        arrow_at 100 300 || { echo "$mode: over the player page"; return 1; }
        local x wx wy
        read -r wx wy _ _ < <(window_geometry "$window")
        for x in $(seq 92 -8 -40); do
            xdotool mousemove $((wx + x)) $((wy + 300))
            sleep 0.02
        done
        no_arrow_near 0 300 "$mode: the pointer gone out by the left edge" || return 1
        # Another window takes the focus: over the game's the pointer is the system's arrow, and the one
        # click that gives the game the focus back also picks the player.
        start_client "$work" xmessage "^xmessage$" xmessage -geometry 200x60+0+0 "in front" || return 1
        front_pid=$client_pid
        for _ in {1..100}; do
            [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ] && break
            sleep 0.1
        done
        [ "$(xdotool getwindowfocus 2>/dev/null)" != "$window" ] || { echo "$mode: the game kept the focus"; return 1; }
        xdotool mousemove --window "$window" 270 140
        sleep 0.2
        xdotool mousemove --window "$window" 277 146
        cursor_is shown "$mode: over the game without the focus" || return 1
    else
        # Over the black bar beside the picture the pointer is the system's arrow, the game's not drawn at
        # the picture's edge; back over the picture, the game's arrow and no other.
        xdotool mousemove --window "$window" 400 300
        arrow_at_pointer || { echo "$mode: over the player page"; return 1; }
        xdotool mousemove --window "$window" 100 100
        cursor_is shown "$mode: over the bar" || return 1
        no_arrow_near 0 66 "$mode: the pointer over the bar" || return 1
        read -r sx sy < <(picture_point "^Tolvaren 2$" 277 146)
        xdotool mousemove_relative -- $((sx - 100)) $((sy - 100))
        cursor_is blank "$mode: back over the picture" || return 1
    fi
    sleep 0.3
    xdotool click 1
    wait_for_line "$game/play/tolvaren2.log" "^------- Warp tv0001.hnm" "$game_pid" "$game/err.txt" ||
        { echo "$mode: the click on the first player started no game"; return 1; }
    if [ "$mode" = window ]; then
        kill "$front_pid"
        wait "$front_pid" 2>/dev/null
        return 0
    fi
    # Another client asks the window to close: the game ends as by its close button. (Destroying the
    # window under the game instead can crash Mesa's software renderer in the middle of a frame.)
    "$close" "$(find_window "^Tolvaren 2$")" 2>/dev/null
    ended_with_settings "$mode"
}

# cursor_is STATE WHAT: the system's cursor at the pointer is STATE ("blank" or "shown") within 10 s.
cursor_is() {
    local now=""
    for _ in {1..100}; do
        now=$("$probe" cursor) && [ "$now" = "$1" ] && return 0
        sleep 0.1
    done
    echo "$2: the system's cursor is ${now:-unknown}, not $1"
    return 1
}

# alt_enter_to X Y FRAMED: Alt+Enter; then the window's client area lies at X Y, under the manager's frame
# when FRAMED is "framed", without any when it is "bare" (waits up to two minutes). Fails saying where it
# lies.
alt_enter_to() {
    local window x="" y="" top=0
    xdotool key alt+Return
    for _ in {1..240}; do
        sleep 0.5
        window=$(find_window "^Tolvaren 2$")
        [ -n "$window" ] || continue
        read -r x y _ _ < <(window_geometry "$window")
        read -r _ _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed -E 's/.*= //; s/,//g')
        top=${top:-0}
        [ "$x" = "$1" ] && [ "$y" = "$2" ] && { [ "$3" = framed ] && [ "$top" -gt 0 ] ||
            { [ "$3" = bare ] && [ "$top" = 0 ]; }; } && return 0
    done
    echo "managed: the window lies at $x,$y under a frame of $top rows, not $3 at $1,$2"
    return 1
}

# managed_full_screen: Alt+Enter in the window under the manager; the window then covers the whole screen
# without frame, and shows the picture as the full-screen start did.
managed_full_screen() {
    local window
    alt_enter_to 0 0 bare || return 1
    window=$(find_window "^Tolvaren 2$")
    # The first frames at the new size may still be on their way.
    local tries failure
    for tries in {1..20}; do
        failure=$(check_screen managed "$window" 1280 720 "$work/game1-managed.png") && return 0
        sleep 0.5
    done
    echo "$failure"
    return 1
}

run fullscreen || exit 1
start_manager "$work" openbox || exit 1
# Under the manager, no leak check at the game's exit: its tracer stops every thread, and with the window
# system's and Mesa's threads winding down after the manager's close it can itself crash ("Tracer caught
# signal 11") and end a clean run with 1. The other runs of the checks keep it.
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" run window || exit 1
[ -n "$keep" ] && import -window root "$keep/game1-managed-window.png"
read -r window_x window_y _ _ < <(window_geometry "$(find_window "^Tolvaren 2$")")
managed_full_screen || exit 1
same_picture "$work/game1-fullscreen-picture.png" "$work/game1-window-picture.png" || exit 1
# Round trips by Alt+Enter leave the window where it was.
alt_enter_to "$window_x" "$window_y" framed || exit 1
managed_full_screen || exit 1
alt_enter_to "$window_x" "$window_y" framed || exit 1
xdotool key alt+F4
ended_with_settings window || exit 1
kill "$manager_pid"
echo "the player page whole full screen and in a window; a short click picked the player each time; under" \
    "the manager a captioned window, an undecorated full screen, and its close ended the game"
