#!/bin/bash
# Drives the first game on the SDL2 back end under Xvfb with absolute pointer moves only (xdotool mousemove,
# as a tablet, a touch screen, a virtual machine's pointer or a remote desktop gives them), in a window and
# full screen. On the player page the arrow must be drawn where the pointer is (its tip within 2 picture
# pixels), also after a relative move as a mouse makes; the exit button, clicked where it is drawn, must
# open the quit question, which shows its question while the arrow is away from its buttons; NON, clicked
# where it is drawn, must close it; and the first player, clicked where it is drawn, must start a new game.
# In a window (an application window, with no transient owner) the game's first view then turns round with
# the held pointer. In that game the options page's RESOLUTION switches to 800 x 600 and back, and each
# time the arrow must be drawn at the pointer again, before any motion after the switch too. Each run ends
# by the window's close button: with 0, its settings written, no X error and no leak.
#   game1_pointer_check.sh TOLVAREN2 X11_CLOSE X11_PROBE [FOLDER TO KEEP THE SCREENSHOTS IN]
set -u
program="$1"
close="$2"
probe="$3"
keep="${4:-}"
compare=compare
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

start_xvfb "$work" 1024x768
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"

title="^Tolvaren 2$"

# keep_shot NAME: the screen as it is now, kept in the folder of screenshots as NAME when there is one.
keep_shot() {
    [ -z "$keep" ] || import -window root "$keep/$1" 2>/dev/null
}

# arrow_follows MODE WHAT [KEPT]: the arrow drawn at the pointer at four points of the page shown; the
# screen at the last kept as KEPT.
arrow_follows() {
    local point
    for point in "100 300" "450 380" "60 420" "580 60"; do
        point_at $point
        arrow_at $point || { echo "$1: $2, at $point"; return 1; }
    done
    [ -z "${3:-}" ] || keep_shot "$3"
}

# switch_screen MODE WIDTH: RESOLUTION clicked, and the options page shown again at the new size once the
# game says it changed its screen's size (a window takes that size). A click the game never took (no change
# said twenty seconds on, the page still shown) is made again; a game only slow to take it is not clicked
# twice.
switch_screen() {
    local window w clicked away switches
    switches=$(screen_switches "$work/$1")
    for _ in {1..240}; do
        if [ -z "${clicked:-}" ] ||
            { [ $((SECONDS - clicked)) -ge 20 ] && [ "$(screen_switches "$work/$1")" = "$switches" ] && options_shown; }; then
            # In a window: away from the page's words after every click, where the arrow shows clearly, as
            # the window changes under the pointer (the place taken before the click: the window may be made
            # anew at once). Full screen, the pointer stays on the button, under its word: a move as the
            # full-screen window is made anew may be undone by the window system's pointer put back where it
            # was.
            away=$(picture_point "$title" 100 300)
            point_at 430 215 && xdotool click 1
            clicked=$SECONDS
            [ "$1" = fullscreen ] || xdotool mousemove $away
        fi
        sleep 0.5
        [ "$(screen_switches "$work/$1")" -gt "$switches" ] || continue
        window=$(find_window "$title")
        [ -n "$window" ] || continue
        read -r _ _ w _ < <(window_geometry "$window")
        [ "$1" = fullscreen ] || [ "$w" = "$2" ] || continue
        options_shown && return 0
    done
    echo "$1: the options page did not show again at width $2 (the window at width ${w:-unknown})"
    return 1
}

# difference A B: the root-mean-square difference of two pictures, 0 to 1.
difference() {
    "$compare" -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/'
}

# turn STEPS SIGN TEST LIMIT: relative steps of 20 to the right (SIGN 1) or left (-1), one xdotool for them
# all; then the window's picture is looked at until its difference from the view's first picture is TEST
# ("<" or ">") LIMIT, as the view's glide settles (up to 20 s). Prints the last difference. The steps are 19
# and 21 in turn: SDL drops a raw motion that repeats the one before within the same millisecond, as a busy
# server may stamp them.
turn() {
    local steps=() step now=""
    for step in $(seq "$1"); do
        steps+=(mousemove_relative -- $(($2 * (step % 2 == 1 ? 19 : 21))) 0 sleep 0.02)
    done
    xdotool "${steps[@]}"
    for _ in {1..40}; do
        sleep 0.5
        shot_window "$(find_window "$title")" "$work/turned.png" 2>/dev/null || continue
        now=$(difference "$work/start.png" "$work/turned.png")
        awk -v d="$now" -v l="$4" -v t="$3" 'BEGIN { exit !(t == "<" ? d < l : d > l) }' && break
    done
    echo "$now"
}

# turn_round: in a window, the first view (the hall, facing the chest) shows, the chest green at the middle
# of the picture under the cross; the window holds the pointer there, and relative steps of 20 turn the view
# on past a full circle (157 steps come round to the chest again), and as many back return to it.
turn_round() {
    local window="" pixel="" shown="" x y red green blue deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        window=$(find_window "$title")
        if [ -n "$window" ] && read -r x y _ _ < <(window_geometry "$window" 2>/dev/null) && [ -n "${y:-}" ] &&
            pixel=$("$probe" pixel $((x + 300)) $((y + 270)) 2>/dev/null); then
            read -r red green blue <<<"$pixel"
            [ -n "${green:-}" ] && [ "$green" -gt $((red + 40)) ] && [ "$green" -gt $((blue + 40)) ] &&
                { shown=yes; break; }
        fi
        sleep 0.25
    done
    [ -n "$shown" ] || { echo "window: the first view is not shown: pixel ${pixel:-unread}"; return 1; }
    xdotool mousemove --window "$window" 320 240
    sleep 1
    shot_window "$window" "$work/start.png" 2>/dev/null || { echo "window: no picture of the view"; return 1; }
    # Half a turn: the chest is behind; a whole one: ahead again; back as far: where it started.
    local half whole back
    half=$(turn 78 1 ">" 0.1)
    whole=$(turn 79 1 "<" 0.08)
    back=$(turn 157 -1 "<" 0.03)
    awk -v h="$half" -v w="$whole" -v b="$back" 'BEGIN { exit !(h > 0.1 && w < 0.08 && b < 0.03) }' ||
        { echo "window: the view did not turn round: differences half $half, whole $whole, back $back"; return 1; }
}

# run MODE: one start of the game in MODE ("fullscreen" by the game's default, or "window").
run() {
    local mode="$1" game="$work/$1"
    start_first_game "$mode" "$game" "$program" "$world" || return 1
    local window
    window=$(wait_for_window "$title" "$game_pid")
    [ -n "$window" ] || { echo "$mode: no window"; return 1; }
    [ "$mode" = fullscreen ] || xprop -id "$window" WM_TRANSIENT_FOR | grep -q "not found" ||
        { echo "$mode: a transient window"; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true

    # The arrow follows the pointer over the page, away from its buttons; moved by relative motion, as a
    # mouse moves it, it stays on the pointer (full screen too, where the pointer is hidden).
    arrow_follows "$mode" "the player page" "game1-pointer-$mode-arrow.png" || return 1
    local sx sy X Y SCREEN WINDOW
    read -r sx sy < <(picture_point "$title" 450 380)
    eval "$(xdotool getmouselocation --shell)"
    xdotool mousemove_relative -- $((sx - X)) $((sy - Y))
    arrow_at_pointer || { echo "$mode: after a relative move"; return 1; }

    # The exit button where it is drawn: the quit question, asked with the arrow away from its buttons.
    click_drawn "$mode: the exit button" 150 50 50 480 360 640 480 || return 1
    point_at 320 400
    local question="" deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        question=$(box_of "$title" 255 255 255 220 190 420 215)
        [ -n "$question" ] && break
        sleep 0.1
    done
    [ -n "$question" ] || { echo "$mode: the quit question does not show"; return 1; }
    keep_shot "game1-pointer-$mode-question.png"
    # NON where it is drawn closes the box (looked at with the arrow away from it).
    click_drawn "$mode: NON" 140 60 60 316 200 420 290 || return 1
    point_at 320 400
    local gone="" box_place deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        box_place=$(picture_place "$title") &&
            [ "$("$probe" $(box_query "$box_place" 60 50 40 220 190 420 290))" = none ] && { gone=1; break; }
        sleep 0.1
    done
    [ -n "$gone" ] || { echo "$mode: NON left the box"; return 1; }

    new_game "$mode" "$game" || return 1
    [ "$mode" = fullscreen ] || turn_round || return 1
    options_from_view "$mode" "$game" || return 1
    # 800 x 600, where the menus are drawn at 640 x 480 and enlarged, and back.
    local near=""
    [ "$mode" = fullscreen ] && near="-3 -1 12 9"
    switch_screen "$mode" 800 || return 1
    # Before any motion the arrow is where the pointer is, the window changed under it (full screen, looked
    # for below the button's word and above the line under the button).
    arrow_at_pointer $near || { echo "$mode: after the switch to 800 x 600"; return 1; }
    arrow_follows "$mode" "at 800 x 600" "game1-pointer-$mode-arrow-800.png" || return 1
    switch_screen "$mode" 640 || return 1
    arrow_at_pointer $near || { echo "$mode: after the switch back to 640 x 480"; return 1; }
    arrow_follows "$mode" "back at 640 x 480" || return 1
}

run window || exit 1
close_until_ended "$title" "$game_pid" "$close" || { echo "window: still running after the close"; exit 1; }
ended_with_settings window || exit 1
run fullscreen || exit 1
# A close request, not the server's end: a display that vanishes in the middle of a frame can crash the
# system's software renderer inside it.
close_until_ended "$title" "$game_pid" "$close" || { echo "fullscreen: still running after the close"; exit 1; }
ended_with_settings fullscreen || exit 1
echo "absolute pointer moves carried the arrow at 640 x 480 and 800 x 600, and clicks acted where the buttons" \
    "are drawn, in both modes; the close button ended the game with its settings written"
