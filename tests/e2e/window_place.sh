# Sourced by the checks of the first game's window on a screen that changes (after xvfb.sh and
# screen_check.sh): the screen's size by RandR, the manager's frame, the maximised state and the options
# page's switch of the screen's size. They look for the window named $title, and switch_to counts the game's
# switches in $game.

# The screen's size now, which screen_size changes.
screen_w=1920
screen_h=1080
# screen_size WxH: the screen takes that size by RandR (a mode of that size added to the output first).
screen_size() {
    local w=${1%x*} h=${1#*x}
    xrandr | grep -q "^ *$1 " || {
        xrandr --newmode "$1" 60 "$w" "$w" "$w" "$w" "$h" "$h" "$h" "$h" &&
            xrandr --addmode screen "$1"
    } >/dev/null 2>&1
    xrandr --output screen --mode "$1" --fb "$1" || { echo "xrandr cannot make the screen $1"; return 1; }
    screen_w=$w
    screen_h=$h
}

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

# maximised: the game's window is maximised.
maximised() {
    xprop -id "$(find_window "$title")" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_MAXIMIZED_VERT"
}

# switch_to WIDTH [WHAT]: RESOLUTION clicked on the options page, then the page shown again in a window made for
# the new size (looked at until the game says it changed the size and the page shows).
switch_to() {
    local count clicked
    count=$(screen_switches "$game")
    point_at 430 215 && xdotool click 1
    clicked=$SECONDS
    for _ in $(seq 240); do
        sleep 0.25
        [ "$(screen_switches "$game")" -gt "$count" ] && options_shown && return 0
        # A click the game never took (no change said twenty seconds on, the page still shown) is made
        # again, as in the pointer check; a game only slow to take it is not clicked twice.
        if [ $((SECONDS - clicked)) -ge 20 ] && [ "$(screen_switches "$game")" = "$count" ] && options_shown; then
            point_at 430 215 && xdotool click 1
            clicked=$SECONDS
        fi
    done
    echo "${2:+$2: }the options page did not show again at width $1"
    return 1
}
