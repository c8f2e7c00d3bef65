#!/bin/bash
# Over a game window without the focus only the desktop's arrow shows. Under a window manager (openbox),
# each game in a window draws its own arrow where the pointer is, and the desktop's arrow is hidden over
# it; the pointer moved off the window, which keeps the focus, the game's arrow goes, and comes back at the
# pointer. Another window given the focus, the game's window (taken by import) shows its picture without the
# game's arrow, and the desktop's arrow shows over it; the focus given back, the game draws its arrow at
# the pointer again, before any motion, and the desktop's is hidden.
#   arrow_focus_check.sh TOLVAREN2 NELOM WORLD2 WORLD2_DIR X11_PROBE COMPARE
set -u
tolvaren2="$1"
nelom="$2"
world2="$3"
world2_dir="$4"
probe="$5"
compare="$6"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
unset VELKGEN_WORLD1_TEST_DIR # not a setting of the games, which would warn of it
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check

start_xvfb "$work" 1024x768
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
start_manager "$work" openbox || exit 1
# Under the manager, no leak check at the game's exit (see game1_screen_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"

# Another client's window in the screen's corner, clear of the games' centred windows, to give the focus to.
start_client "$work" xmessage "^xmessage$" xmessage -geometry +0+0 "another window" || exit 1
other="$client_window"

# The square where the arrow drawn at a point lies, in the window's pixels (the first window of each game
# is its picture's size on this screen).
square() { echo "32x32+$(($1 - 4))+$(($2 - 4))"; }

# game_window: the game's shown window ($title), looked up each time: a game may make its window anew.
game_window() { find_window "$title"; }

# shot FILE: the game's window as import takes it.
shot() { shot_window "$(game_window)" "$1" 2>/dev/null; }

# same_at A B X Y: the two shots are alike in the arrow's square at (X, Y).
same_at() {
    local s differing
    s=$(square "$3" "$4")
    differing=$("$compare" -metric AE -fuzz 4% "$1[$s]" "$2[$s]" null: 2>&1)
    [ "$differing" = 0 ]
}

# shot_until FILE WHAT TEST...: takes the window into FILE until TEST holds (up to 20 s).
shot_until() {
    local file="$1" what="$2"
    shift 2
    for _ in {1..40}; do
        shot "$file" && "$@" && return 0
        sleep 0.5
    done
    echo "$name: $what"
    return 1
}

# desktop_arrow WANTED: the desktop's arrow at the pointer is "shown" or "blank" (up to 10 s).
desktop_arrow() {
    local now=""
    for _ in {1..20}; do
        now=$("$probe" cursor)
        [ "$now" = "$1" ] && return 0
        sleep 0.5
    done
    echo "$name: the desktop's arrow is $now, not $1"
    return 1
}

# point X Y: the pointer to the window's pixel (X, Y).
point() {
    local x y
    read -r x y _ _ < <(window_geometry "$(game_window)") && [ -n "${y:-}" ] || return 1
    xdotool mousemove $((x + $1)) $((y + $2))
}

# give_focus: the game's window asked for the focus again when the manager has given it to no window (a
# busy manager may let an activation go: the root then names no active window).
give_focus() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null)
    [ -n "$active" ] && [ "$active" = "$(($(game_window)))" ] && return 0
    xdotool windowactivate "$(game_window)" 2>/dev/null
    return 0
}

# arrow_follows_focus NAME X1 Y1 X2 Y2: the game's window has the focus; its arrow is drawn at
# (X1, Y1) and then at (X2, Y2), two quiet places of the picture; it goes with the focus and comes back.
arrow_follows_focus() {
    name="$1"
    local x1="$2" y1="$3" x2="$4" y2="$5"
    xdotool windowactivate --sync "$(game_window)"
    point "$x1" "$y1" || { echo "$name: no window"; return 1; }
    sleep 1
    shot "$work/at1.png" || { echo "$name: no shot"; return 1; }
    point "$x2" "$y2"
    # The arrow left the first place and came to the second: the first shot shows that one bare.
    shot_until "$work/at2.png" "the arrow is not drawn at the pointer" \
        eval '! same_at "$work/at1.png" "$work/at2.png" "$x1" "$y1" && ! same_at "$work/at1.png" "$work/at2.png" "$x2" "$y2"' ||
        return 1
    desktop_arrow blank || return 1

    # The pointer off the window to the desktop, the focus kept: the game's arrow goes from the picture,
    # and comes back at the pointer with it.
    xdotool mousemove 1020 760
    shot_until "$work/left.png" "with the pointer off the window, the game's arrow is still drawn" \
        same_at "$work/at1.png" "$work/left.png" "$x2" "$y2" || return 1
    point "$x1" "$y1"
    shot_until "$work/entered.png" "with the pointer back, the arrow is not drawn at the pointer" \
        eval '! same_at "$work/at2.png" "$work/entered.png" "$x1" "$y1"' || return 1
    point "$x2" "$y2"

    xdotool windowactivate --sync "$other"
    shot_until "$work/unfocused.png" "without the focus, the game's arrow is still drawn" \
        same_at "$work/at1.png" "$work/unfocused.png" "$x2" "$y2" || return 1
    desktop_arrow shown || return 1
    # And stays so.
    sleep 1
    shot "$work/unfocused.png" && same_at "$work/at1.png" "$work/unfocused.png" "$x2" "$y2" ||
        { echo "$name: the game's arrow came back without the focus"; return 1; }

    xdotool windowactivate --sync "$(game_window)"
    shot_until "$work/back.png" "with the focus back, the arrow is not drawn at the pointer" \
        eval 'give_focus; ! same_at "$work/at1.png" "$work/back.png" "$x2" "$y2"' || return 1
    desktop_arrow blank
}

failed=0

# The first game on its player page.
game="$work/game1"
export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
start_first_game window "$game" "$tolvaren2" "$world" || exit 1
title="^Tolvaren 2$"
arrow_follows_focus "the first game" 80 300 160 400 || failed=1
[ "$failed" = 0 ] && { xdotool windowactivate --sync "$(game_window)"; arrow_at_pointer || failed=1; }
stop_game "$game_pid"
game_pid=""

# The second game at its main menu (its light panel under the menu's words).
"$world2" install "$world2_dir" "$work/play2" "$nelom" >/dev/null || exit 1
export VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc"
(cd "$work/play2" && XDG_CONFIG_HOME="$work/config2" VELKGEN_WINDOW=window exec ./nelom -nosound -nofmv \
    >"$work/out2.txt" 2>"$work/err2.txt") &
game_pid=$!
title="^N.{1,2}lom$"
[ -n "$(wait_for_window "$title" "$game_pid")" ] || { echo "the second game: no window"; cat "$work/err2.txt"; exit 1; }
for _ in {1..240}; do
    main_menu_shows && break
    sleep 0.5
done
main_menu_shows || { echo "the second game: no main menu"; exit 1; }
arrow_follows_focus "the second game" 560 80 520 160 || failed=1
stop_game "$game_pid"
game_pid=""
[ "$failed" = 0 ] && echo "both games: the arrow at the pointer with the focus, only the desktop's without it"
exit $failed
