#!/bin/bash
# Starts the second game with the word "/debug" on its sample world on the SDL2 back end under Xvfb and
# checks that both windows open, the game's window keeping the focus so that the game starts at once, and
# that the two stand side by side on the 1024 x 768 screen: by the game's own choice (a window, as full
# screen would lie under the debug window) and in a window by VELKGEN_WINDOW. The debug window's close
# button then closes it, and the game plays on. Without Xvfb it is skipped (77).
#   nelom_debug_window_check.sh NELOM WORLD2 WORLD2_DIR X11_CLOSE (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
close="$4"
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

export XDG_CONFIG_HOME="$work/config"
"$world2" install "$world2_dir" "$work/game" "$program" >/dev/null || exit 1
# The installer leaves the user's settings alone: the disc is named here.
export VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc"

start_xvfb "$work"
unset VELKGEN_BACKEND

"$work/game/nelom" -nosound -nofmv /debug >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!

# Waits until both windows are shown and the game's has the focus; fails naming what was missing.
both_open() {
    if [ -z "$(wait_for_window "^N.{1,2}lom$" "$game_pid")" ] || [ -z "$(wait_for_window "^Debug$" "$game_pid")" ]; then
        echo "the two windows did not open"; cat "$work/out.txt" "$work/err.txt"; exit 1
    fi
    focused=""
    for _ in {1..50}; do
        focus=$(xdotool getwindowfocus 2>/dev/null)
        if [ -n "$focus" ] && xdotool getwindowname "$focus" 2>/dev/null | grep -qxE "N.{1,2}lom"; then
            focused=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$focused" ] || { echo "the game's window does not have the focus"; exit 1; }
}

# The left and right edges of the named window on the screen.
edges() {
    xwininfo -id "$(find_window "$1")" |
        awk '/Absolute upper-left X/ {x = $4} /Width:/ {w = $2} END {print x, x + w}'
}

# side_by_side HOW: the game's window and the debug window do not overlap, and both lie on the screen.
side_by_side() {
    read -r game_left game_right < <(edges "^N.{1,2}lom$")
    read -r debug_left debug_right < <(edges "^Debug$")
    if [ "$game_left" -lt 0 ] || [ "$debug_left" -lt "$game_right" ] || [ "$debug_right" -gt 1024 ]; then
        echo "$1: the two overlap or leave the screen: game $game_left-$game_right, debug $debug_left-$debug_right"
        exit 1
    fi
    echo "$1: the game's window ($game_left-$game_right) and the debug window ($debug_left-$debug_right) stand side by side"
}

both_open
side_by_side "by the game's choice"
# The debug window's close button closes it; the game goes on.
"$close" "$(find_window "^Debug$")"
for _ in {1..100}; do
    [ -z "$(find_window "^Debug$")" ] && break
    sleep 0.1
done
[ -z "$(find_window "^Debug$")" ] || { echo "the debug window stays after its close"; exit 1; }
sleep 1
kill -0 "$game_pid" 2>/dev/null || { echo "the game ended with the debug window"; exit 1; }
echo "the debug window's close closed it, and the game plays on"
kill "$game_pid"
wait "$game_pid" 2>/dev/null
VELKGEN_WINDOW=window "$work/game/nelom" -nosound -nofmv /debug >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!
both_open
side_by_side "VELKGEN_WINDOW=window"
