#!/bin/bash
# The first game's window always inside the screen it opens on (1920x1080), its manager's frame included:
# - under openbox, the first window twice the picture; the options page's switch to 800 x 600 keeps its
#   scale and its middle as far as the screen allows, and the switch back gives the window it was;
#   maximised, it stays maximised through both switches, and the size kept at the end is the one it has
#   when not maximised, with its state;
# - under twm, a kept size from a larger screen opens shrunk into the screen with its aspect, and the
#   switch to 800 x 600 and back stays inside the screen.
#   game1_window_fit_check.sh TOLVAREN2 X11_PROBE
set -u
program="$1"
probe="$2"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

start_xvfb "$work" 1920x1080
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
export SDL_AUDIODRIVER=dummy
title="^Tolvaren 2$"
game="$work/game"
settings="$game/config/velkgen/tolvaren2/settings.conf"

start_openbox
# Under the manager, no leak check at the game's exit (see game1_screen_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"

# frame_of WINDOW: the manager's frame around the window (the window itself when it has none).
frame_of() {
    local window="$1" parent root
    root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    for _ in 1 2 3 4 5 6; do
        parent=$(xwininfo -tree -id "$window" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -z "$parent" ] || [ "$parent" = "$root" ] && break
        window="$parent"
    done
    echo "$window"
}

# window_inside WHAT: the game's window, its frame included, lies inside the screen; prints the client area
# "x y w h".
window_inside() {
    local window x y w h fx fy fw fh
    window=$(find_window "$title")
    [ -n "$window" ] || { echo "$1: no window" >&2; return 1; }
    read -r x y w h < <(window_geometry "$window")
    read -r fx fy fw fh < <(window_geometry "$(frame_of "$window")")
    if [ "$fx" -lt 0 ] || [ "$fy" -lt 0 ] || [ $((fx + fw)) -gt 1920 ] || [ $((fy + fh)) -gt 1080 ] ||
        [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1920 ] || [ $((y + h)) -gt 1080 ]; then
        echo "$1: the window ${w}x$h at $x,$y (framed ${fw}x$fh at $fx,$fy) is not inside the screen" >&2
        return 1
    fi
    echo "$x" "$y" "$w" "$h"
}

# maximised: the game's window is maximised.
maximised() {
    xprop -id "$(find_window "$title")" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_MAXIMIZED_VERT"
}

# switch_to WIDTH: RESOLUTION clicked on the options page, then the page shown again in a window made for
# the new size (looked at until the game says it changed the size and the page shows).
switch_to() {
    local count
    count=$(grep -c "TolDisplay_SetNewScreenSize() : " "$game/play/tolvaren2.log")
    point_at 430 215 && xdotool click 1
    for _ in $(seq 240); do
        sleep 0.5
        [ "$(grep -c "TolDisplay_SetNewScreenSize() : " "$game/play/tolvaren2.log")" -gt "$count" ] &&
            options_shown && sleep 1 && return 0
    done
    echo "the options page did not show again at width $1"
    return 1
}

# settled WHAT: the window's client area once it has lain still for a second (up to 20 s), inside the screen.
settled() {
    local last="" now
    for _ in $(seq 20); do
        now=$(window_inside "$1") || return 1
        [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last="$now"
        sleep 1
    done
    echo "$1: the window does not settle" >&2
    return 1
}

# Under openbox, the first window twice the picture, in the middle of the screen.
xdotool mousemove 960 540
start_first_game window "$game" "$program" "$world" || exit 1
first=$(settled "the first window") || exit 1
read -r x0 y0 w0 h0 <<<"$first"
[ "${w0}x$h0" = "1280x960" ] || { echo "the first window is ${w0}x$h0"; exit 1; }
open_options openbox "$game" || exit 1
switch_to 800 || exit 1
large=$(settled "at 800 x 600") || exit 1
read -r x y w h <<<"$large"
# As large as twice 800 x 600 allows: the height of the screen less the frame, the aspect kept.
[ "$h" -ge 1000 ] && [ $((w * 3)) -ge $((h * 4 - 4)) ] && [ $((w * 3)) -le $((h * 4 + 4)) ] ||
    { echo "at 800 x 600: the window is ${w}x$h"; exit 1; }
[ $(((x + w / 2) - (x0 + w0 / 2))) -le 2 ] && [ $(((x0 + w0 / 2) - (x + w / 2))) -le 2 ] ||
    { echo "at 800 x 600: the window's middle moved across, ${w}x$h at $x,$y from ${w0}x$h0 at $x0,$y0"; exit 1; }
switch_to 640 || exit 1
back=$(settled "back at 640 x 480") || exit 1
[ "$back" = "$first" ] || { echo "back at 640 x 480: the window is $back, not $first"; exit 1; }

# Maximised by a double click on the caption: maximised after each switch.
xdotool mousemove $((x0 + 300)) $((y0 - 8)) click --repeat 2 --delay 80 1
for _ in $(seq 40); do
    maximised && break
    sleep 0.5
done
maximised || { echo "the window is not maximised"; exit 1; }
for width in 800 640; do
    switch_to "$width" || exit 1
    for _ in $(seq 20); do
        maximised && break
        sleep 0.5
    done
    maximised || { echo "at width $width: the window is no longer maximised"; exit 1; }
    window_inside "maximised at width $width" >/dev/null || exit 1
done
xdotool key alt+F4
ended_with_settings game || exit 1
grep -qx "window-size=1280x960 maximised" "$settings" ||
    { echo "the maximised window's size is not kept with its state:"; cat "$settings"; exit 1; }
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null

# Under twm, which maximises nothing, a size kept on a larger screen: shrunk into this one, its aspect kept.
echo "window-size=2560x1920" >"$settings"
HOME="$work" twm >"$work/twm.log" 2>&1 &
manager_pid=$!
rm -f "$game/play/tolvaren2.log"
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW=window exec "$program" >"$game/out.txt" \
    2>"$game/err.txt") &
game_pid=$!
wait_for_player_page "$game_pid" || exit 1
kept=$(settled "twm: the kept size") || exit 1
read -r _ _ w h <<<"$kept"
[ "$h" -lt 1080 ] && [ $((w * 3)) -ge $((h * 4 - 4)) ] && [ $((w * 3)) -le $((h * 4 + 4)) ] ||
    { echo "twm: the kept size opened at ${w}x$h"; exit 1; }
open_options twm "$game" || exit 1
switch_to 800 || exit 1
settled "twm: at 800 x 600" >/dev/null || exit 1
switch_to 640 || exit 1
again=$(settled "twm: back at 640 x 480") || exit 1
read -r _ _ w2 h2 <<<"$again"
[ "${w2}x$h2" = "${w}x$h" ] || { echo "twm: back at 640 x 480 the window is ${w2}x$h2, not ${w}x$h"; exit 1; }
kill "$game_pid"
ended_with_zero twm "$game/err.txt" || exit 1
kill "$manager_pid"
echo "the window inside the screen: twice the picture, the switch to 800 x 600 and back at its scale and" \
    "middle, maximised through both, kept with its state; a larger kept size shrunk into the screen under twm"
