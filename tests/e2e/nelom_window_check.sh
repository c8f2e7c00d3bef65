#!/bin/bash
# Starts the second game on its sample world on the SDL2 back end under Xvfb, checks that its full-screen
# window opens captioned "Nélom", carrying the program's process, class and name, follows the screen made
# smaller (RandR) without a window manager, closes it as its close button would, and expects exit code 0.
#   nelom_window_check.sh NELOM WORLD2 WORLD2_DIR X11_CLOSE (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
close="$4"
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

"$work/game/nelom" -nosound -nofmv >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!

window=$(wait_for_window "^N.{1,2}lom$" "$game_pid")
if [ -z "$window" ]; then
    echo "no window"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi
# The caption is the game's name in UTF-8 for the managers that read the newer property, and in Latin-1
# for those that read only the older one.
# The renderer may replace the first window it shows: the window is looked for again until it answers.
for property in _NET_WM_NAME WM_NAME; do
    for _ in {1..20}; do
        caption=$(LC_ALL=C.UTF-8 xprop -id "$window" -notype "$property" 2>/dev/null)
        [ "$caption" = "$property = \"Nélom\"" ] && break
        sleep 0.25
        window=$(wait_for_window "^N.{1,2}lom$" "$game_pid")
    done
    [ "$caption" = "$property = \"Nélom\"" ] || { echo "the caption reads $caption"; exit 1; }
done
# The window is known as the program's: its process, its class and name.
owner=$(xprop -id "$window" _NET_WM_PID WM_CLASS 2>/dev/null | tr '\n' ' ')
[[ "$owner" == *"_NET_WM_PID(CARDINAL) = $game_pid "*'WM_CLASS(STRING) = "nelom", "nelom"'* ]] ||
    { echo "the window is not marked as the program's: $owner"; exit 1; }
read -r _ _ width height < <(window_geometry "$window")
if [ "$width" -lt 640 ] || [ "$height" -lt 480 ]; then
    echo "window is ${width}x${height}, smaller than 640x480"; exit 1
fi

# The screen made smaller (a RandR change), with no manager to follow it: full screen follows it.
xrandr --fb 800x600 >/dev/null 2>&1
if [ "$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) .*/\1/p')" = 800x600 ]; then
    for _ in {1..40}; do
        # The renderer may make its window anew for the new size: it is looked for again.
        window=$(wait_for_window "^N.{1,2}lom$" "$game_pid")
        read -r _ _ resized_width resized_height < <(window_geometry "$window" 2>/dev/null)
        [ "${resized_width}x$resized_height" = 800x600 ] && break
        sleep 0.25
    done
    [ "${resized_width}x$resized_height" = 800x600 ] ||
        { echo "the screen made 800x600, full screen stays ${resized_width}x$resized_height"; exit 1; }
else
    echo "the screen's size cannot be changed here: the RandR change is not tried"
fi

# The close button: the window manager's delete request.
# The renderer may replace its window: every window of the title is asked, until the game ends.
close_until_ended "^N.{1,2}lom$" "$game_pid" "$close" || { echo "still running after the close"; exit 1; }
wait "$game_pid"
code=$?
game_pid=""
if [ "$code" != 0 ]; then
    echo "exit code $code"; cat "$work/err.txt"; exit 1
fi
if [ -e "$work/game/Nelom.log" ]; then
    echo "Nelom.log written"; exit 1
fi
echo "window ${width}x${height}, closed, exit 0"
