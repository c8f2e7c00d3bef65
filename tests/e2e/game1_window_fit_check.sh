#!/bin/bash
# The first game's window as a player sizes it, always inside the screen it opens on (1920x1080), its
# manager's frame included; one X server, one start per manager and per kind of start:
# - under openbox, started by VELKGEN_WINDOW=window: the first window twice the picture, the arrow drawn where
#   the server's pointer is before any motion, each picture pixel a sharp square; Alt+Enter to full screen
#   and back leaves it where and as large as it was, the arrow again at the pointer before any motion; the
#   screen made 1024 x 768 (RandR) takes it inside the smaller screen, once the picture, and back at
#   1920 x 1080 it has its size again, as a panel that comes along the top and goes (full screen follows the
#   screen; Alt+Enter twice on the small screen keeps no size the game chose); the
#   options page's switch to 800 x 600 keeps its middle, at the largest whole multiple of 800 x 600 that
#   fits (once), and the switch back gives the window it was; maximised (a double click on its caption) the picture is scaled,
#   clicks land where the buttons are drawn, and it stays maximised through both switches; iconified it
#   sleeps (a quarter of a core at most), and it stays maximised through the icon. Closed, it writes the
#   mode shown (a window) and keeps its size when not maximised with its state in settings.conf;
# - the next plain start opens maximised by the settings; restored by the player (a double click on its
#   caption), it takes its kept size inside the screen; Alt+Enter to full screen and the close write full
#   screen and keep the restore;
# - under twm, which maximises nothing and tells no frame's size, a maximised size kept on a larger screen
#   opens at the largest whole multiple of the picture that fits the screen; Alt+Enter round trips leave the window
#   where it lay, full screen covering the screen from its corner (twm's caption above it, off the screen),
#   the arrow on the pointer before any motion full screen and back in the window; the switch to 800 x 600
#   and back stays inside the screen, and the game's arrow goes with the pointer out of the window made
#   anew by its top edge; the screen made 1024 x 768 and back takes the window inside it and back to its
#   size; the kept line stays as it was, the player having changed nothing;
# - under a manager that never shows a window (it takes the requests and answers none), a start with a
#   kept size of 1 x 1 says once that its window is not shown and goes on; the manager gone, the window
#   shows at the picture's size.
#   game1_window_fit_check.sh TOLVAREN2 X11_PROBE
set -u
source "$(dirname "$0")/window_place.sh"
begin_window_check "$@"

start_xvfb "$work" 1920x1080
game="$work/game"
settings="$game/config/velkgen/tolvaren2/settings.conf"

start_manager "$work" openbox || exit 1
# Under the manager, no leak check at the game's exit (see game1_screen_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"

# window_inside WHAT: the game's window, its frame included, lies inside the screen; prints the client area
# "x y w h".
window_inside() {
    local window x y w h fx fy fw fh
    window=$(find_window "$title")
    [ -n "$window" ] || { echo "$1: no window" >&2; return 1; }
    read -r x y w h < <(window_geometry "$window")
    read -r fx fy fw fh < <(window_geometry "$(frame_of "$window")")
    if [ "$fx" -lt 0 ] || [ "$fy" -lt 0 ] || [ $((fx + fw)) -gt "$screen_w" ] || [ $((fy + fh)) -gt "$screen_h" ] ||
        [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$screen_w" ] || [ $((y + h)) -gt "$screen_h" ]; then
        echo "$1: the window ${w}x$h at $x,$y (framed ${fw}x$fh at $fx,$fy) is not inside the screen" >&2
        return 1
    fi
    echo "$x" "$y" "$w" "$h"
}

# client_is X Y W H WHAT: the game's window has its client area at X Y (a "-" takes any) and W x H, within
# 20 s.
client_is() {
    local window x="" y="" w="" h=""
    for _ in {1..100}; do
        window=$(find_window "$title")
        [ -n "$window" ] && read -r x y w h < <(window_geometry "$window")
        { [ "$1" = - ] || [ "$x" = "$1" ]; } && { [ "$2" = - ] || [ "$y" = "$2" ]; } &&
            [ "$w" = "$3" ] && [ "$h" = "$4" ] && return 0
        sleep 0.2
    done
    echo "$5: the window is ${w}x$h at $x,$y, not $3x$4 at $1,$2"
    return 1
}

# settled WHAT: the window's client area once it has lain still for half a second (up to 20 s), inside the
# screen. Read while the manager takes a window made anew into its frame, the window's place is a moment's
# (the client not yet where its frame is): only a place the window keeps is judged.
settled() {
    local last="" now
    for _ in {1..40}; do
        now=$(window_inside "$1" 2>&1)
        if [ "$now" = "$last" ]; then
            [[ "$now" =~ ^-?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]] && { echo "$now"; return 0; }
            echo "$now" >&2
            return 1
        fi
        last="$now"
        sleep 0.5
    done
    echo "$1: the window does not settle" >&2
    return 1
}

# four_by_three W H: the size has the picture's aspect (within the rounding of a fit).
four_by_three() {
    [ $(($1 * 3)) -ge $(($2 * 4 - 4)) ] && [ $(($1 * 3)) -le $(($2 * 4 + 4)) ]
}

# follows_screen WHAT W H: the screen made 1024 x 768 takes the window, W x H, inside it at once the
# picture; made 1920 x 1080 again, the window has its size again.
follows_screen() {
    local small sw sh
    screen_size 1024x768 || return 1
    small=$(settled "$1: the screen made 1024 x 768") || return 1
    read -r _ _ sw sh <<<"$small"
    [ "${sw}x$sh" = 640x480 ] || { echo "$1: on the screen made 1024 x 768 the window is ${sw}x$sh"; return 1; }
    screen_size 1920x1080 || return 1
    client_is - - "$2" "$3" "$1: the screen made 1920 x 1080 again" || return 1
    settled "$1: the screen made 1920 x 1080 again" >/dev/null
}

# mode_written WHAT BYTE: the game ends with 0 and its settings, byte 8 (full screen) being BYTE.
mode_written() {
    ended_with_settings game || return 1
    local byte
    byte=$(od -An -tu1 -j8 -N1 "$game/play/tolvar2.cfg" | tr -d ' ')
    [ "$byte" = "$2" ] || { echo "$1: the settings keep full screen = $byte, not $2"; return 1; }
}

# Under openbox, the first window twice the picture, in the middle of the screen, the pointer where the
# window opens: the arrow on it before any motion.
xdotool mousemove 960 540
start_first_game window "$game" "$program" "$world" || exit 1
first=$(settled "the first window") || exit 1
read -r x0 y0 w0 h0 <<<"$first"
[ "${w0}x$h0" = "1280x960" ] || { echo "the first window is ${w0}x$h0"; exit 1; }
arrow_at_pointer || { echo "at start, before any motion"; exit 1; }

# At twice the picture each of its pixels is a sharp square of 2 x 2: the window (the pointer off it, the
# game's arrow gone with it) is its own nearest-neighbour enlargement (ImageMagick's -scale) of one pixel
# of each square.
xdotool mousemove 1910 1075
sharp=""
for _ in {1..40}; do
    sleep 0.25
    shot_window "$(find_window "$title")" "$work/sharp.png" -depth 8 2>/dev/null || continue
    convert "$work/sharp.png" -sample 640x480 -scale 1280x960 "$work/squares.png" &&
        [ "$(compare -metric AE "$work/sharp.png" "$work/squares.png" null: 2>&1)" = 0 ] && { sharp=1; break; }
done
[ -n "$sharp" ] || { echo "at twice the picture, its pixels are not sharp squares"; exit 1; }

# Alt+Enter to full screen and back: where and as large as it was, the arrow at the pointer.
xdotool mousemove 960 540
xdotool key alt+Return
client_is 0 0 1920 1080 "full screen" || exit 1
xdotool mousemove_relative -- 150 90
sleep 0.5
xdotool key alt+Return
client_is "$x0" "$y0" 1280 960 "back in a window" || exit 1
arrow_at_pointer || { echo "after Alt+Enter back to a window, before any motion"; exit 1; }


# The switch to 800 x 600: twice 800 x 600 does not fit the screen, once does; the middle kept; back, the
# window it was.
open_options openbox "$game" || exit 1
switch_to 800 || exit 1
large=$(settled "at 800 x 600") || exit 1
read -r x y w h <<<"$large"
[ "${w}x$h" = 800x600 ] || { echo "at 800 x 600: the window is ${w}x$h"; exit 1; }
[ $(((x + w / 2) - (x0 + w0 / 2))) -le 2 ] && [ $(((x0 + w0 / 2) - (x + w / 2))) -le 2 ] ||
    { echo "at 800 x 600: the window's middle moved across, ${w}x$h at $x,$y from ${w0}x$h0 at $x0,$y0"; exit 1; }
switch_to 640 || exit 1
back=$(settled "back at 640 x 480") || exit 1
[ "$back" = "$first" ] || { echo "back at 640 x 480: the window is $back, not $first"; exit 1; }

# The screen made smaller and larger again by RandR: the window follows, inside the screen, back at its size.
follows_screen openbox 1280 960 || exit 1
# A panel along the top takes 200 rows from the work area: the window, its frame included, goes below it,
# once the picture; the panel gone, the window has its size again.
coproc panel { exec "$probe" panel 200; }
panel_pid=$panel_PID
read -r -t 20 ready <&"${panel[0]}"
[ "${ready:-}" = ready ] || { echo "the panel did not show"; exit 1; }
for _ in {1..100}; do
    read -r fx fy fw fh < <(window_geometry "$(frame_of "$(find_window "$title")")")
    [ "$fy" -ge 200 ] && [ $((fy + fh)) -le 1080 ] && break
    sleep 0.2
done
read -r _ _ pw ph < <(settled "under a panel") || exit 1
read -r fx fy fw fh < <(window_geometry "$(frame_of "$(find_window "$title")")")
[ "$fy" -ge 200 ] && [ "$ph" -lt 880 ] && four_by_three "$pw" "$ph" ||
    { echo "under a panel of 200 rows the window is ${pw}x$ph, framed ${fw}x$fh at $fx,$fy"; exit 1; }
kill "$panel_pid"
wait "$panel_pid" 2>/dev/null
client_is - - 1280 960 "the panel gone" || exit 1
# Full screen follows the screen too; Alt+Enter twice on the smaller screen fits the window to it, a size the
# game chose, which the end must not keep.
xdotool key alt+Return
client_is 0 0 1920 1080 "full screen" || exit 1
screen_size 1024x768 || exit 1
client_is 0 0 1024 768 "full screen, the screen made 1024 x 768" || exit 1
xdotool key alt+Return
settled "back in a window on the screen made 1024 x 768" >/dev/null || exit 1
xdotool key alt+Return
client_is 0 0 1024 768 "full screen again on the screen made 1024 x 768" || exit 1
xdotool key alt+Return
settled "back in a window again on the screen made 1024 x 768" >/dev/null || exit 1
screen_size 1920x1080 || exit 1
client_is - - 1280 960 "the screen made 1920 x 1080 again after Alt+Enter" || exit 1
first=$(settled "the screen made 1920 x 1080 again after Alt+Enter") || exit 1
read -r x0 y0 w0 h0 <<<"$first"

# Maximised by a double click on the caption: the picture scaled into the whole work area, and maximised
# after each switch (each a click where RESOLUTION is drawn in the scaled picture, taken by the game).
xdotool mousemove $((x0 + 300)) $((y0 - 8)) click --repeat 2 --delay 80 1
for _ in {1..100}; do
    maximised && break
    sleep 0.2
done
maximised || { echo "the window is not maximised"; exit 1; }
read -r _ _ wm hm < <(settled "maximised") || exit 1
read -r _ _ pw ph < <(picture_place "$title")
[ "$ph" -gt 960 ] || [ "$pw" -gt 1280 ] || { echo "maximised, the picture is not scaled: ${pw}x$ph"; exit 1; }
for width in 800 640; do
    switch_to "$width" || exit 1
    for _ in {1..100}; do
        maximised && break
        sleep 0.2
    done
    maximised || { echo "at width $width: the window is no longer maximised"; exit 1; }
    window_inside "maximised at width $width" >/dev/null || exit 1
done

# Iconified, the game sleeps between its passes: over four seconds it uses a fraction of the processor time
# of a game that would draw on unpaced (a whole core). Back from the icon it is still maximised.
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
grep -qx "window-size=1280x960 maximised" "$settings" ||
    { echo "the maximised window's size is not kept with its state:"; cat "$settings"; exit 1; }

# The next plain start: a window by the settings, maximised as it was kept; Alt+Enter writes full screen.
# The pointer is taken off the first player it clicked, where the window opens again: its arrow would light
# the player up.
xdotool mousemove 4 1076
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" exec "$program" >"$game/out.txt" 2>"$game/err.txt") &
game_pid=$!
wait_for_player_page "$game_pid" || exit 1
client_is - - "$wm" "$hm" "the next start" || exit 1
# Restored by the player, the window it only ever had maximised takes its kept size, inside the screen.
read -r mx my _ _ < <(settled "the next start, maximised") || exit 1
xdotool mousemove $((mx + 300)) $((my - 8)) click --repeat 2 --delay 80 1
client_is - - 1280 960 "restored after a maximised start" || exit 1
settled "restored after a maximised start" >/dev/null || exit 1
maximised && { echo "restored after a maximised start, the window is still maximised"; exit 1; }
xdotool key alt+Return
client_is 0 0 1920 1080 "full screen" || exit 1
xdotool key alt+F4
mode_written "full screen at the end" 1 || exit 1
grep -qx "window-size=1280x960" "$settings" ||
    { echo "the restore is not kept:"; cat "$settings"; exit 1; }
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null

# Under twm, which maximises nothing, a maximised size kept on a larger screen: the largest whole multiple
# of the picture that fits this one.
echo "window-size=2560x1920 maximised" >"$settings"
start_manager "$work" twm || exit 1
rm -f "$game/play/tolvaren2.log"
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW=window exec "$program" >"$game/out.txt" \
    2>"$game/err.txt") &
game_pid=$!
wait_for_player_page "$game_pid" || exit 1
kept=$(settled "twm: the kept size") || exit 1
read -r window_x window_y w h <<<"$kept"
[ "${w}x$h" = 1280x960 ] || { echo "twm: the kept size opened at ${w}x$h"; exit 1; }
# Alt+Enter round trips leave the window where it lay (twm tells no frame's size); the arrow on the pointer
# before any motion, full screen and back in the window.
read -r sx sy < <(picture_point "$title" 300 200)
xdotool mousemove "$sx" "$sy"
for round in 1 2; do
    xdotool key alt+Return
    client_is 0 0 1920 1080 "twm: full screen" || exit 1
    # twm may hand the focus on as the window is made anew, and the game shows the system's arrow without
    # it: given the focus (no motion), the game's arrow is on the pointer.
    xdotool windowfocus --sync "$(find_window "$title")" 2>/dev/null
    arrow_at_pointer || { echo "twm: full screen, round trip $round, before any motion"; exit 1; }
    xdotool key alt+Return
    client_is "$window_x" "$window_y" "$w" "$h" "twm: back in a window, round trip $round" || exit 1
    xdotool windowfocus --sync "$(find_window "$title")" 2>/dev/null
    arrow_at_pointer || { echo "twm: back in a window, round trip $round, before any motion"; exit 1; }
done
open_options twm "$game" || exit 1
switch_to 800 || exit 1
settled "twm: at 800 x 600" >/dev/null || exit 1
# Out of the window made anew by its top edge, onto twm's caption, as a hand moves it: the game's arrow goes
# with the pointer.
point_at 100 30
arrow_at 100 30 || { echo "twm: at 800 x 600"; exit 1; }
read -r sx sy < <(picture_point "$title" 100 30)
read -r _ top _ _ < <(window_geometry "$(find_window "$title")")
for y in $(seq "$sy" -6 $((top - 12))); do
    xdotool mousemove "$sx" "$y"
    sleep 0.02
done
no_arrow_near 100 0 "twm: at 800 x 600, the pointer gone out by the top edge" || exit 1
switch_to 640 || exit 1
again=$(settled "twm: back at 640 x 480") || exit 1
read -r _ _ w2 h2 <<<"$again"
[ "${w2}x$h2" = "${w}x$h" ] || { echo "twm: back at 640 x 480 the window is ${w2}x$h2, not ${w}x$h"; exit 1; }
follows_screen twm "$w" "$h" || exit 1
kill "$game_pid"
ended_with_zero twm "$game/err.txt" || exit 1
grep -qx "window-size=2560x1920 maximised" "$settings" ||
    { echo "twm: the kept line is rewritten with no change by the player:"; cat "$settings"; exit 1; }
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null

# A manager that takes the requests to show windows and answers none: the start says so once and goes on;
# once the manager has gone, the window shows, at the picture's size for a kept size of 1 x 1.
echo "window-size=1x1" >"$settings"
coproc deaf { exec "$probe" deaf-manager; }
manager_pid=$deaf_PID
read -r -t 20 ready <&"${deaf[0]}"
[ "${ready:-}" = ready ] || { echo "the deaf manager did not start"; exit 1; }
(cd "$game/play" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW=window exec "$program" >"$game/out.txt" \
    2>"$game/err.txt") &
game_pid=$!
wait_for_line "$game/err.txt" "has not shown the game's window" "$game_pid" "$game/err.txt" || exit 1
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null
wait_for_player_page "$game_pid" || exit 1
client_is - - 640 480 "a kept size of 1 x 1" || exit 1
kill "$game_pid"
ended_with_zero "no manager" "$game/err.txt" || exit 1
[ "$(grep -c "^warning: the window manager has not shown the game's window" "$game/err.txt")" = 1 ] ||
    { echo "the window not shown is not told once:"; cat "$game/err.txt"; exit 1; }
echo "the window inside the screen: twice the picture with sharp pixels, the arrow on the pointer before" \
    "any motion, the Alt+Enter round trip and the switch to 800 x 600 and back, its middle kept," \
    "maximised through both and an icon, kept with its state; under twm a larger kept size at the largest" \
    "whole multiple that fits the screen, round trips in place, full screen at the screen's corner; the" \
    "window following RandR changes" \
    "under both managers, restored after a maximised start at its kept size, a kept size of 1 x 1 opening" \
    "at the picture's; a manager that shows nothing told once and outlived"
