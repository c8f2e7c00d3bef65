#!/bin/bash
# Starts the input echo program on the SDL2 back end under Xvfb, checks its window is 640x480, types keys
# and clicks into it with xdotool, and looks for the key names and buttons it received in its output. Then
# under a French keyboard (setxkbmap fr) a name typed as printed comes out as printed, AltGr's characters
# with it, while the keys keep the names of their places; Ctrl and Alt type nothing.
set -u
program="$1"
work=$(mktemp -d)
trap 'end_check $? "$echo_pid"' EXIT
echo_pid=""

source "$(dirname "$0")/xvfb.sh"
source "$(dirname "$0")/screen_check.sh"
xvfb_pid=""
start_xvfb "$work"
unset VELKGEN_BACKEND

"$program" >"$work/out.txt" 2>"$work/err.txt" &
echo_pid=$!

# The renderer may replace the first window it was given, so take a window that is mapped once the
# program says it is open.
window=""
wait_for_line "$work/out.txt" "window open" "$echo_pid" "$work/err.txt" && window=$(wait_for_window "^Input echo$" "$echo_pid")
if [ -z "$window" ]; then
    echo "no window"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi
read -r _ _ width height < <(window_geometry "$window")
if [ "$width" != 640 ] || [ "$height" != 480 ]; then
    echo "window is ${width}x${height}, not 640x480"; exit 1
fi

# saw LINE: waits until the program has printed the line (a busy machine may be slow to take an event);
# fails when it ends first or takes more than a minute.
saw() {
    local _
    for _ in {1..600}; do
        grep -qx "$1" "$work/out.txt" && return 0
        kill -0 "$echo_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "no \"$1\" from the program"
    return 1
}

# The keys once the window has the focus: each key waits for the program to report its release.
for _ in {1..100}; do
    xdotool windowfocus "$window" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.1
done
xdotool mousemove --window "$window" 320 240
for key in a shift+b Return space F5 Control_R; do
    xdotool key --delay 80 "$key"
    name=$(echo "$key" | sed 's/.*+//; s/^Return$/enter/; s/^Control_R$/rightControl/' | tr 'A-Z' 'a-z')
    [ "$name" = rightcontrol ] && name=rightControl
    saw "key up $name" || exit 1
done
# The mouse is read by state once a pass: each button is held until the program has seen it down.
for button in 1:1 3:2 2:4; do
    xdotool mousedown "${button%:*}"
    saw "button down ${button#*:}" || exit 1
    xdotool mouseup "${button%:*}"
    saw "button up ${button#*:}" || exit 1
done
# The French layout, taken while the program runs: the characters follow it, the key names stay by place
# (the key printed A is where a US keyboard has Q).
setxkbmap fr || { echo "setxkbmap cannot set a French keyboard"; exit 1; }
xdotool type --delay 80 'Az1@;'
xdotool key --delay 80 eacute ctrl+s alt+s
xdotool key --delay 80 x
saw "key up x" || exit 1
typed=$(sed -n 's/^typed //p' "$work/out.txt" | tr -d '\n')
if [ "$typed" != 'aB Az1@;x' ]; then
    echo "typed \"$typed\", not \"aB Az1@;x\" (a, B and a blank on the US keyboard, then Az1@;x on the French)"
    cat "$work/out.txt"; exit 1
fi
for line in "key down q" "key down w" "key down zero" "key down comma" "key down two"; do
    grep -qx "$line" "$work/out.txt" || { echo "missing under the French keyboard: $line"; exit 1; }
done
xdotool key Escape

for _ in {1..100}; do
    kill -0 "$echo_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$echo_pid"
status=$?
echo_pid=""

expected=("key down a" "key up a" "key down shift" "key down b" "key up b" "key down enter" "key down space"
          "key down f5" "key down rightControl" "button down 1" "button up 1" "button down 2" "button up 2"
          "button down 4" "button up 4" "key down escape")
missing=0
for line in "${expected[@]}"; do
    if ! grep -qx "$line" "$work/out.txt"; then
        echo "missing: $line"
        missing=1
    fi
done
if [ "$missing" != 0 ] || [ "$status" != 0 ]; then
    echo "exit status $status; output:"; cat "$work/out.txt"; echo "errors:"; cat "$work/err.txt"
    exit 1
fi
echo "window 640x480; keys and buttons received; a French keyboard typed as printed"
