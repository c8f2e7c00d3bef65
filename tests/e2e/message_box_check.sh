#!/bin/bash
# SDL's message box under Xvfb, through the platform layer (message_box_show): the box is shown, its
# buttons are found on the screen and clicked, and the answer comes back; Return and Escape take the
# first and the last button, and the window's close button answers No. SDL draws the box and its buttons
# itself: the box window is found by its title and the buttons in a screenshot of it, as the rows that
# cross as many runs, each at least 20 pixels wide, of colours other than the box's background as the box
# has buttons. Each box window carries the program's process ID, class and name. Skipped (77) without Xvfb.
#   message_box_check.sh MESSAGE_BOX_SHOW X11_CLOSE CONVERT
set -u
show="$1"
close="$2"
convert="$3"
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
work=$(mktemp -d)
box_pid=""
xvfb_pid=""
trap 'end_check $? "$box_pid"' EXIT
start_xvfb "$work"
unset VELKGEN_BACKEND
title="Velkgen box check"

# box_window: the ID of the shown box window; nothing while there is none.
box_window() {
    xwininfo -root -tree 2>/dev/null | sed -nE "s/^ *(0x[0-9a-f]+) \"$title\": .*/\1/p" | head -1
}

# buttons PICTURE COUNT: "X Y" of each button's middle in the picture of the box, left to right.
buttons() {
    "$convert" "$1" txt:- | awk -v want="$2" -F'[ ,:]+' '
        NR == 1 { next }
        { colour[$2, $1] = $0 ~ /#/ ? substr($0, index($0, "#"), 7) : ""; if ($1 + 1 > w) w = $1 + 1; if ($2 + 1 > h) h = $2 + 1 }
        END {
            background = colour[0, 0]
            # The lowest band of rows that cross as many long runs as there are buttons.
            bottom = -1; top = -1
            for (y = h - 1; y >= 0; --y) {
                n = 0; run = 0; found = ""
                for (x = 0; x <= w; ++x) {
                    if (x < w && colour[y, x] != background) { ++run; continue }
                    if (run >= 20) { ++n; found = found " " (x - run + (run - 1) / 2) }
                    run = 0
                }
                if (n == want) {
                    if (bottom < 0) bottom = y
                    top = y; middles[y] = found
                } else if (bottom >= 0) break
            }
            if (bottom < 0) exit 1
            y = int((top + bottom) / 2)
            split(middles[y], xs, " ")
            for (i = 1; i <= want; ++i) printf "%d %d\n", xs[i], y
        }'
}

# act NAME KIND ACTION ARGUMENT ID: does the action on the shown box. The pointer goes to a place in the
# box as the box lies at that moment: the box's window can be found at the screen's corner before SDL
# moves it to the middle, and a place taken from where it was first found would miss it for good.
act() {
    local name="$1" kind="$2" action="$3" argument="$4" id="$5" count bx by
    case "$action" in
    click)
        # The box may still be drawing: its picture is taken again until its buttons show.
        count=1
        [ "$kind" = yesno ] && count=2
        places=()
        for _ in {1..50}; do
            sleep 0.2
            shot_window "$id" "$work/box.png" 2>"$work/import.log" || continue
            mapfile -t places < <(buttons "$work/box.png" "$count")
            [ "${#places[@]}" = "$count" ] && break
        done
        [ "${#places[@]}" = "$count" ] || { echo "$name: $count buttons not found in the box"; cat "$work/import.log"; return 1; }
        read -r bx by <<<"${places[$((argument - 1))]}"
        xdotool mousemove --window "$id" "$bx" "$by"
        sleep 0.2
        xdotool mousedown 1
        sleep 0.1
        xdotool mouseup 1
        ;;
    key)
        # The key goes to the box once it has the focus.
        xdotool mousemove --window "$id" 2 2
        for _ in {1..50}; do
            xdotool windowfocus "$id" 2>/dev/null
            sleep 0.1
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((id))" ] && break
        done
        sleep 0.2
        xdotool key "$argument"
        ;;
    close)
        "$close" "$id" || { echo "$name: cannot send the close message"; return 1; }
        ;;
    esac
}

# check NAME KIND EXPECTED ACTION [ARGUMENT]: shows a box of that kind ("ok" or "yesno"), acts on it once
# it shows (click N: the Nth button from the left; key NAME; close) and expects "answer EXPECTED".
check() {
    local name="$1" kind="$2" expected="$3" action="$4" argument="${5:-}" window=""
    "$show" "$kind" "Is this the box of the check?" "$title" >"$work/out.txt" 2>"$work/err.txt" &
    box_pid=$!
    for _ in {1..300}; do
        window=$(box_window)
        [ -n "$window" ] && break
        kill -0 "$box_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$name: no box"; cat "$work/out.txt" "$work/err.txt"; return 1; }
    # The box is known as the program's own window: its process, its class and name.
    local owner=""
    for _ in {1..50}; do
        owner=$(xprop -id "$window" _NET_WM_PID WM_CLASS 2>/dev/null | tr '\n' ' ')
        [[ "$owner" == *"_NET_WM_PID(CARDINAL) = $box_pid "*'WM_CLASS(STRING) = "message_box_show", "message_box_show"'* ]] && break
        sleep 0.1
    done
    [[ "$owner" == *"_NET_WM_PID(CARDINAL) = $box_pid "*'WM_CLASS(STRING) = "message_box_show", "message_box_show"'* ]] || { echo "$name: the box is not marked as the program's: $owner"; return 1; }
    # On a busy machine the box may not take the first action yet: the action is done again while the
    # box stays, and a box that never answers ends the check instead of waiting for ever.
    local attempt
    for attempt in 1 2 3 4 5; do
        act "$name" "$kind" "$action" "$argument" "$window" || return 1
        for _ in {1..40}; do
            kill -0 "$box_pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    if kill -0 "$box_pid" 2>/dev/null; then
        kill "$box_pid" 2>/dev/null
        wait "$box_pid" 2>/dev/null
        box_pid=""
        echo "$name: the box did not answer"
        return 1
    fi
    wait "$box_pid"
    local status=$?
    box_pid=""
    if [ "$status" != 0 ] || [ "$(cat "$work/out.txt")" != "answer $expected" ]; then
        echo "$name: exit status $status, answered \"$(cat "$work/out.txt")\" where \"answer $expected\" was expected"
        cat "$work/err.txt"
        return 1
    fi
    echo "$name: answer $expected"
}

failed=0
# The answers' codes: OK 1, Yes 6, No 7.
check "OK clicked" ok 1 click 1 || failed=1
check "Yes clicked" yesno 6 click 1 || failed=1
check "No clicked" yesno 7 click 2 || failed=1
check "Return on a Yes/No box" yesno 6 key Return || failed=1
check "Escape on a Yes/No box" yesno 7 key Escape || failed=1
check "a Yes/No box closed" yesno 7 close || failed=1
exit $failed
