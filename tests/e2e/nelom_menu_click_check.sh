#!/bin/bash
# The second game's main menu and options page under Xvfb, in a window, driven by absolute pointer moves
# only: a click on the foot of each entry's word (the last row above its baseline) acts on that entry,
# and a click in the middle of the gap between two entries' ink acts on neither. Every wait is for something seen on the screen.
# With MAXIMISED set in the environment, the window is maximised under a window manager first and one
# entry is clicked.
#   nelom_menu_click_check.sh NELOM WORLD2 WORLD2_DIR X11_PROBE [FOLDER TO KEEP THE SCREENSHOTS IN]
# (WORLD2_DIR: the world world2.build writes)
set -u
program="$1"
world2="$2"
world2_dir="$3"
probe="$4"
keep="${5:-}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

export XDG_CONFIG_HOME="$work/config"
# MAXIMISED set: under a window manager, with the window maximised, only a main menu entry is clicked.
if [ -n "${MAXIMISED:-}" ]; then
    start_xvfb "$work" 1600x1100
    start_manager "$work" openbox || exit 1
    # No leak check under the manager (see game1_screen_check.sh).
    export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
else
    start_xvfb "$work" 1024x768
fi
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC
export VELKGEN_WINDOW=window

# The main page's choices and the options, "x y" as the menus' tables give them: each word is drawn
# with its baseline at y + 12, its body from about y - 5 and its descenders down to about y + 17; the
# entry answers on the rows its word inks.
main_entries=("230 245" "219 272" "209 299" "201 326" "197 353" "193 380" "194 407")
option_entries=("236 220" "223 247" "213 274" "206 301" "202 328")

point() {
    local sx sy
    read -r sx sy < <(picture_point "^N.{1,2}lom$" "$1" "$2") || { echo "no window to point in"; return 1; }
    xdotool mousemove "$sx" "$sy"
}

click() {
    point "$1" "$2" || return 1
    xdotool click 1
}

# take: where the window's picture lies on the screen now, in $place; the looks that follow read the
# screen there with the probe.
take() {
    place=$(picture_place "^N.{1,2}lom$")
}

# keep_shot NAME: the window's picture as the screen shows it now, 640 x 480, kept in the folder of
# screenshots as NAME when there is one.
keep_shot() {
    local px py pw ph
    [ -n "$keep" ] || return 0
    read -r px py pw ph < <(picture_place "^N.{1,2}lom$") || return 0
    import -window root -crop "${pw}x${ph}+$px+$py" +repage -resize '640x480!' -depth 8 "$keep/$1" 2>/dev/null
}

# colour X Y: "r g b" of the picture's pixel as the screen shows it now.
colour() {
    "$probe" pixel $(placed_point $place "$1" "$2")
}

# Pages and highlights by a pixel's colour: the main page's light panel, the options' grey panel, the
# encyclopaedia's dark strip under its tab title, the credits' parchment, a hovered choice's dark plate.
is_main() {
    read -r r g b < <(colour 460 300)
    [ "$r" -gt 200 ] && [ "$r" -lt 228 ] && [ "$g" -gt 185 ] && [ "$g" -lt 206 ] && [ "$b" -gt 135 ] && [ "$b" -lt 165 ]
}
is_options() { read -r r g b < <(colour 580 200); [ "$r" -gt 105 ] && [ "$r" -lt 140 ] && [ "$g" -gt 100 ] && [ "$g" -lt 135 ]; }
is_encyclopaedia() { read -r r g b < <(colour 320 100); [ "$r" -gt 50 ] && [ "$r" -lt 100 ] && [ "$b" -lt 50 ]; }
is_credits() { read -r r g b < <(colour 10 240); [ "$r" -gt 225 ] && [ "$g" -gt 200 ] && [ "$b" -gt 155 ] && [ "$b" -lt 190 ]; }
not_main() { ! is_main; }
plate_at() { read -r r g b < <(colour "$1" "$2"); [ "$r" -lt 110 ] && [ "$g" -lt 80 ]; }
no_plate_at() { ! plate_at "$1" "$2"; }

# wait_until WHAT CONDITION...: looks at the screen until the condition holds; fails after two minutes.
wait_until() {
    local what="$1"
    shift
    local deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        take && "$@" && return 0
        kill -0 "$game_pid" 2>/dev/null || { echo "the game ended while waiting for $what"; return 1; }
        sleep 0.2
    done
    keep_shot timeout.png
    echo "never saw $what"
    return 1
}

# start: the game in its window, its main menu shown.
start() {
    stop_game "${game_pid:-}"
    rm -rf "$work/play" "$work/config"
    "$world2" install "$world2_dir" "$work/play" "$program" >/dev/null || return 1
    # The installer leaves the user's settings alone: the disc is named here.
    export VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc"
    (cd "$work/play" && exec ./nelom -nosound -nofmv >"$work/out.txt" 2>"$work/err.txt") &
    game_pid=$!
    [ -n "$(wait_for_window "^N.{1,2}lom$" "$game_pid")" ] || { echo "no window"; cat "$work/err.txt"; return 1; }
    wait_until "the main menu" is_main
}

# main_gap_is_dead I: a click between choices I and I + 1 (1-based) starts nothing: hovering choice 4
# afterwards still lights its plate on the main page.
main_gap_is_dead() {
    local x0 y0 x1 y1
    read -r x0 y0 <<<"${main_entries[$(($1 - 1))]}"
    read -r x1 y1 <<<"${main_entries[$1]}"
    click $((x1 + 45)) $(((y0 + 17 + y1 - 5) / 2)) || return 1
    point 230 326
    wait_until "choice 4 lit after the click between choices $1 and $(($1 + 1))" plate_at 193 318 || return 1
    point 630 10
    wait_until "choice 4 unlit" no_plate_at 193 318 || return 1
    is_main || { echo "the click between choices $1 and $(($1 + 1)) left the main page"; return 1; }
}

# choice_acts I CONDITION: a click on the foot of choice I's word brings what CONDITION sees.
choice_acts() {
    local x y
    read -r x y <<<"${main_entries[$(($1 - 1))]}"
    click $((x + 45)) $((y + 11)) || return 1
    wait_until "choice $1's page" "$2"
}

failed=0
check() { "$@" || failed=1; }

start || exit 1
keep_shot nelom-menu-main.png
if [ -n "${MAXIMISED:-}" ]; then
    # Twice the picture first, then maximised by a double click on the caption: the picture scaled into
    # the whole window, where a click on an entry's word acts.
    read -r x y w h < <(window_geometry "$(find_window "^N.{1,2}lom$")")
    [ "$w" = 1280 ] && [ "$h" = 960 ] || { echo "the first window is ${w}x$h, not 1280x960"; exit 1; }
    xdotool mousemove $((x + 300)) $((y - 8)) click --repeat 2 --delay 80 1
    for _ in {1..40}; do
        read -r _ _ w _ < <(window_geometry "$(find_window "^N.{1,2}lom$")")
        [ "$w" -gt 1280 ] && break
        sleep 0.5
    done
    [ "$w" -gt 1280 ] || { echo "the window is not maximised"; exit 1; }
    wait_until "the main menu, maximised" is_main || exit 1
    keep_shot nelom-menu-maximised.png
    choice_acts 6 is_options || exit 1
    exit 0
fi
# Choices 1 (nothing to resume) and 3 (no automatic save yet) are disabled: clicks on them start nothing.
for gap in 1 2 3 4 5 6; do
    check main_gap_is_dead "$gap"
done
check choice_acts 6 is_options
keep_shot nelom-menu-options.png

# Options: a click on the foot of each label changes what its row (or the volume's knob) shows; a
# click between two rows changes nothing. An option is lit by a frame whose corner is dark yellow on the
# grey panel.
row_area() { # "x y width height" of the option's row, or for the volume its bar and knob
    local x y
    read -r x y <<<"${option_entries[$(($1 - 1))]}"
    if [ "$1" = 5 ]; then echo 210 345 170 22; else echo "$x" $((y - 8)) $((585 - x)) 22; fi
}
# row_query I: the probe's query for a digest of the option's row as the screen shows it.
row_query() {
    local x y w h sx0 sy0 sx1 sy1
    read -r x y w h < <(row_area "$1")
    read -r sx0 sy0 < <(placed_point $place "$x" "$y")
    read -r sx1 sy1 < <(placed_point $place $((x + w)) $((y + h)))
    echo sum "$sx0" "$sy0" $((sx1 - sx0)) $((sy1 - sy0))
}
row_sum() { "$probe" $(row_query "$1"); }
# row_sums: the digests of all five rows, on one look.
row_sums() { "$probe" $(for j in 1 2 3 4 5; do row_query "$j"; done) | tr '\n' ' '; }
frame_corner() {
    local x y
    read -r x y <<<"${option_entries[$(($1 - 1))]}"
    echo $((x - 8)) $((y - 8))
}
lit() { read -r r g b < <(colour $(frame_corner "$1")); [ "$b" -lt 80 ]; }
unlit() { ! lit "$1"; }
# changed_and_unlit I BEFORE: on one look, the option's frame unlit and its row's digest not BEFORE.
changed_and_unlit() {
    local x y r g b sum
    read -r x y < <(frame_corner "$1")
    { read -r r g b && read -r sum; } < <("$probe" pixel $(placed_point $place "$x" "$y") $(row_query "$1"))
    [ -n "${sum:-}" ] && [ "$b" -ge 80 ] && [ "$sum" != "$2" ]
}
away_from() {
    point 630 10
    wait_until "option $1 unlit" unlit "$1"
}
for i in 1 2 3 4 5; do
    check away_from "$i" || break
    before=$(row_sum "$i")
    read -r x y <<<"${option_entries[$((i - 1))]}"
    click $((x + 45)) $((y + 11))
    point 630 10
    check wait_until "option $i changed" changed_and_unlit "$i" "$before"
done
for i in 1 2 3 4; do
    check away_from 1 || break
    sums=$(row_sums)
    read -r x0 y0 <<<"${option_entries[$((i - 1))]}"
    read -r x1 y1 <<<"${option_entries[$i]}"
    click $((x1 + 45)) $(((y0 + 17 + y1 - 5) / 2))
    # Seen done once the first option lights under the pointer and goes out again.
    point 281 229
    check wait_until "option 1 lit" lit 1
    check away_from 1
    after=$(row_sums)
    [ -n "$sums" ] && [ "$sums" = "$after" ] || { echo "the click between options $i and $((i + 1)) changed a row"; failed=1; }
done
keep_shot nelom-menu-options-after.png
click 600 414
check wait_until "the main page again" is_main

check choice_acts 5 is_encyclopaedia
keep_shot nelom-menu-encyclopaedia.png
click 33 450
check wait_until "the main page after the encyclopaedia" is_main
check choice_acts 7 is_credits
click 590 425
check wait_until "the main page after the credits" is_main
check choice_acts 4 not_main
start || exit 1
check choice_acts 2 not_main
exit $failed
