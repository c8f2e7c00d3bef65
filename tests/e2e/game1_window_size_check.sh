#!/bin/bash
# The first game in a window a player sizes, under a window manager (openbox) on a screen with room for
# twice the picture. Started by VELKGEN_WINDOW=window, the window is twice the picture's size, and before any
# motion the arrow is drawn where the server's pointer is; each picture pixel shows as a sharp square. After
# Alt+Enter to full screen and back it lies where and as large as it was, the arrow again at the pointer.
# Maximised (a double click on its caption) it shows the player page scaled to fit, and a click on the first
# player, where it is drawn, starts a new game; iconified in the view, it sleeps (a quarter of a core at
# most). Closed, it writes the mode shown (a window) in its settings and keeps the window's size (when not
# maximised) and its maximised state in settings.conf. The next plain start opens the window maximised;
# Alt+Enter to full screen and the close then write full screen. Under twm, which maximises nothing, the
# window opens at the size kept, Alt+Enter round trips leave it where it lay, and full screen the arrow is on
# the pointer before any motion.
#   game1_window_size_check.sh TOLVAREN2 X11_PROBE
set -u
program="$1"
probe="$2"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

start_xvfb "$work" 1600x1100
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
title="^Tolvaren 2$"
game="$work/game"

start_openbox
# Under the manager, no leak check at the game's exit (see game1_screen_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"

# client_is X Y W H WHAT: the game's window has its client area at X Y (a "-" takes any) and W x H, within
# 20 s.
client_is() {
    local window x="" y="" w="" h=""
    for _ in $(seq 40); do
        window=$(find_window "$title")
        [ -n "$window" ] && read -r x y w h < <(window_geometry "$window")
        { [ "$1" = - ] || [ "$x" = "$1" ]; } && { [ "$2" = - ] || [ "$y" = "$2" ]; } &&
            [ "$w" = "$3" ] && [ "$h" = "$4" ] && return 0
        sleep 0.5
    done
    echo "$5: the window is ${w}x$h at $x,$y, not $3x$4 at $1,$2"
    return 1
}

# mode_written WHAT BYTE: the game ends with 0 and its settings, byte 8 (full screen) being BYTE.
mode_written() {
    ended_with_settings game || return 1
    local byte
    byte=$(od -An -tu1 -j8 -N1 "$game/play/tolvar2.cfg" | tr -d ' ')
    [ "$byte" = "$2" ] || { echo "$1: the settings keep full screen = $byte, not $2"; return 1; }
}

# The pointer lies where the window will be before the game starts.
xdotool mousemove 700 500
start_first_game window "$game" "$program" "$world" || exit 1
client_is - - 1280 960 "the first window" || exit 1
arrow_at_pointer || { echo "at start, before any motion"; exit 1; }
read -r window_x window_y _ _ < <(window_geometry "$(find_window "$title")")

# At twice the picture each of its pixels is a sharp square of 2 x 2: the window (the pointer off it, the
# game's arrow gone with it) is its own nearest-neighbour enlargement (ImageMagick's -scale) of one pixel
# of each square.
xdotool mousemove 1590 1090
sharp=""
for _ in $(seq 20); do
    sleep 0.5
    import -window "$(find_window "$title")" -depth 8 "$work/sharp.png" 2>/dev/null || continue
    convert "$work/sharp.png" -sample 640x480 -scale 1280x960 "$work/squares.png" &&
        [ "$(compare -metric AE "$work/sharp.png" "$work/squares.png" null: 2>&1)" = 0 ] && { sharp=1; break; }
done
[ -n "$sharp" ] || { echo "at twice the picture, its pixels are not sharp squares"; exit 1; }
xdotool mousemove 700 500

xdotool key alt+Return
client_is 0 0 1600 1100 "full screen" || exit 1
xdotool mousemove_relative -- 150 90
sleep 0.5
xdotool key alt+Return
client_is "$window_x" "$window_y" 1280 960 "back in a window" || exit 1
arrow_at_pointer || { echo "after Alt+Enter back to a window, before any motion"; exit 1; }

# Maximised by a double click on the caption: the picture scaled into the whole work area.
xdotool mousemove $((window_x + 300)) $((window_y - 8)) click --repeat 2 --delay 80 1
for _ in $(seq 40); do
    read -r _ _ w h < <(window_geometry "$(find_window "$title")")
    [ "$w" -gt 1280 ] && break
    sleep 0.5
done
[ "$w" -gt 1280 ] || { echo "the window is not maximised: ${w}x$h"; exit 1; }
wait_for_player_page "$game_pid" || exit 1
read -r px py pw ph < <(picture_place "$title")
[ "$ph" -gt 960 ] || [ "$pw" -gt 1280 ] || { echo "the picture is not scaled: ${pw}x$ph"; exit 1; }
read -r sx sy < <(picture_point "$title" 280 150)
xdotool mousemove "$sx" "$sy" click 1
wait_for_line "$game/play/tolvaren2.log" "^------- Warp tv0001.hnm" "$game_pid" "$game/err.txt" ||
    { echo "maximised: the click on the first player started no game"; exit 1; }

# Iconified in its view, the game sleeps between its passes: over four seconds it uses a fraction of the
# processor time of a game that would draw on unpaced (a whole core).
busy_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
xdotool windowminimize --sync "$(find_window "$title")"
sleep 1
before=$(busy_ticks)
sleep 4
used=$(($(busy_ticks) - before))
[ "$used" -lt $((4 * $(getconf CLK_TCK) / 4)) ] ||
    { echo "iconified, the game used $used ticks of processor time in 4 s"; exit 1; }
xdotool windowactivate --sync "$(xdotool search --name "$title" | head -1)"
xdotool key alt+F4
mode_written "VELKGEN_WINDOW=window, in a window at the end" 0 || exit 1
grep -qx "window-size=1280x960 maximised" "$game/config/velkgen/tolvaren2/settings.conf" ||
    { echo "the window's size is not kept:"; cat "$game/config/velkgen/tolvaren2/settings.conf"; exit 1; }

# The next plain start: a window by the settings, maximised as it was kept; Alt+Enter writes full screen.
# The pointer is taken off the first player it clicked, where the window opens again: its arrow would light
# the player up.
xdotool mousemove 4 1096
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" exec "$program" >"$game/out.txt" 2>"$game/err.txt") &
game_pid=$!
wait_for_player_page "$game_pid" || exit 1
client_is - - "$w" "$h" "the next start" || exit 1
xdotool key alt+Return
client_is 0 0 1600 1100 "full screen" || exit 1
xdotool key alt+F4
mode_written "full screen at the end" 1 || exit 1
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null

# Under twm, which tells no frame's size, Alt+Enter round trips leave the window where it lay.
HOME="$work" twm >"$work/twm.log" 2>&1 &
manager_pid=$!
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW=window exec "$program" >"$game/out.txt" \
    2>"$game/err.txt") &
game_pid=$!
wait_for_player_page "$game_pid" || exit 1
# twm maximises nothing: the kept size.
client_is - - 1280 960 "twm: the size kept" || exit 1
read -r window_x window_y _ _ < <(window_geometry "$(find_window "$title")")
read -r sx sy < <(picture_point "$title" 300 200)
xdotool mousemove "$sx" "$sy"
for round in 1 2; do
    xdotool key alt+Return
    client_is - - 1600 1100 "twm: full screen" || exit 1
    # twm may hand the focus on as the window is made anew, and the game shows the system's arrow without
    # it: given the focus (no motion), the game's arrow is on the pointer.
    xdotool windowfocus --sync "$(find_window "$title")" 2>/dev/null
    arrow_at_pointer || { echo "twm: full screen, round trip $round, before any motion"; exit 1; }
    xdotool key alt+Return
    client_is "$window_x" "$window_y" 1280 960 "twm: back in a window, round trip $round" || exit 1
done
kill "$game_pid"
ended_with_zero twm "$game/err.txt" || exit 1
kill "$manager_pid"
echo "under openbox: the window at twice the picture, the arrow on the pointer before any motion, kept" \
    "by the Alt+Enter round trip (under twm too), maximised with its picture scaled and clicked, its size and mode kept"
