#!/bin/bash
# Starts the second game on its sample world on the SDL2 back end under Xvfb, checks that its full-screen
# window opens, closes it as its close button would, and expects exit code 0.
#   nelom_window_check.sh NELOM WORLD2 WORLD2_DIR X11_CLOSE (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
close="$4"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
begin_check

export XDG_CONFIG_HOME="$work/config"
"$world2" install "$world2_dir" "$work/game" "$program" >/dev/null || exit 1

start_xvfb "$work"
unset VELKGEN_BACKEND

"$work/game/nelom" -nosound -nofmv >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!

window=""
info=""
for _ in $(seq 600); do
    for candidate in $(xdotool search --name "^Nelom$" 2>/dev/null); do
        if info=$(xwininfo -id "$candidate" 2>/dev/null) && echo "$info" | grep -q "IsViewable"; then
            window=$candidate
            break 2
        fi
    done
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "no window"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi
width=$(echo "$info" | awk '/Width:/ {print $2}')
height=$(echo "$info" | awk '/Height:/ {print $2}')
if [ "$width" -lt 640 ] || [ "$height" -lt 480 ]; then
    echo "window is ${width}x${height}, smaller than 640x480"; exit 1
fi

# The close button: the window manager's delete request.
# The renderer may replace its window: ask the one that is mapped now, again until the game ends.
for _ in $(seq 150); do
    kill -0 "$game_pid" 2>/dev/null || break
    for candidate in $(xdotool search --name "^Nelom$" 2>/dev/null); do
        "$close" "$candidate" 2>/dev/null
    done
    sleep 0.2
done
if kill -0 "$game_pid" 2>/dev/null; then
    echo "still running after the close"; exit 1
fi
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
