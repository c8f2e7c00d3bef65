#!/bin/bash
# Starts the second game with the word "/debug" on its sample world on the SDL2 back end under Xvfb and
# checks that both windows open: the game's full-screen one and the debug window beside it. Without Xvfb
# it is skipped (77).
#   nelom_debug_window_check.sh NELOM WORLD2 WORLD2_DIR (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

export XDG_CONFIG_HOME="$work/config"
"$world2" install "$world2_dir" "$work/game" "$program" >/dev/null || exit 1

start_xvfb "$work"
unset VELKGEN_BACKEND

"$work/game/nelom" -nosound -nofmv /debug >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!

if [ -z "$(wait_for_window "^Nelom$" "$game_pid")" ] || [ -z "$(wait_for_window "^Debug$" "$game_pid")" ]; then
    echo "the two windows did not open"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi
echo "the game's window and the debug window are open"
