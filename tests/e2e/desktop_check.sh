#!/bin/bash
# The checks' own desktop helpers (desktop.sh) on a virtual display:
# - a client mapped before any manager, then a manager started slowly (three seconds late): the manager is
#   waited for until it has taken the screen, and the client's window is still found, framed by it;
# - a client whose map a manager drops (one that takes the requests and answers none, then gone, and a
#   manager started slowly after it, which never learns of the map): the window is asked for again and
#   found, framed;
# - twm, which names no supporting window, started slowly: waited for by its frame round a window, and a
#   client's window found framed;
# - a manager that never shows a window, and a client that ends without one: each wait fails, saying what
#   was missing.
#   desktop_check.sh X11_PROBE
set -u
probe="$1"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
begin_check
start_xvfb "$work" 800x600
failed=0

# framed_shown WHAT WINDOW: the window is shown and lies in a manager's frame, not on the root.
framed_shown() {
    local root parent
    root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    parent=$(xwininfo -tree -id "$2" 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    if ! xwininfo -id "$2" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$1: the window is not shown"
        failed=1
    elif [ -z "$parent" ] || [ "$parent" = "$root" ]; then
        echo "$1: the window is not framed"
        failed=1
    else
        echo "$1: found, framed and shown"
    fi
}

# stop_manager: the manager ended, and the server has let go of it (the root's redirect free again).
stop_manager() {
    kill "$manager_pid" 2>/dev/null
    wait "$manager_pid" 2>/dev/null
    for _ in {1..100}; do
        "$probe" tree | grep -q "redirect free" && return 0
        sleep 0.1
    done
}

# A client before any manager, then a manager three seconds late.
start_client "$work" early "^early$" xmessage -title early -geometry +0+0 "early" || exit 1
early="$client_window"
started=$SECONDS
start_manager "$work" openbox sh -c 'sleep 3; exec openbox --sm-disable' || exit 1
[ $((SECONDS - started)) -ge 3 ] || { echo "the slow manager was taken as ready before it started"; failed=1; }
framed_shown "a client before the slow manager" "$early"
stop_manager

# A manager that takes the requests to show windows and answers none, gone five seconds later, and openbox
# three seconds after that: the client's map went to the first and is lost.
coproc deaf { exec "$probe" deaf-manager; }
read -r -t 20 ready <&"${deaf[0]}"
[ "${ready:-}" = ready ] || { echo "the deaf manager did not start"; exit 1; }
deaf_pid=$deaf_PID
(
    sleep 5
    kill "$deaf_pid"
    sleep 3
    HOME="$work" exec openbox --sm-disable >"$work/openbox-late.log" 2>&1
) &
manager_pid=$!
desktop_pids="$desktop_pids $manager_pid"
start_client "$work" dropped "^dropped$" xmessage -title dropped -geometry +0+100 "dropped" 2>"$work/dropped.txt" ||
    { cat "$work/dropped.txt"; exit 1; }
grep -q "mapped again" "$work/dropped.txt" ||
    { echo "a dropped map was not asked again: $(cat "$work/dropped.txt")"; failed=1; }
framed_shown "a client whose map the manager dropped" "$client_window"
stop_manager

# twm, three seconds late, which names no supporting window.
start_manager "$work" twm sh -c 'sleep 3; exec twm' || exit 1
start_client "$work" twm-client "^under twm$" xmessage -title "under twm" -geometry +0+200 "under twm" || exit 1
framed_shown "a client under the slow twm" "$client_window"
stop_manager

# What was missing is said: a manager that shows nothing, a client that ends without a window.
coproc silent { exec "$probe" deaf-manager; }
read -r -t 20 ready <&"${silent[0]}"
[ "${ready:-}" = ready ] || { echo "the deaf manager did not start"; exit 1; }
desktop_pids="$desktop_pids $silent_PID"
said=$("$probe" manager 2) && { echo "a manager that shows nothing was taken as ready: $said"; failed=1; }
grep -q "a window mapped is unmapped, unframed; the root's redirect held" <<<"$said" ||
    { echo "a manager that shows nothing: \"$said\""; failed=1; }
said=$(start_client "$work" gone "^gone$" sh -c 'exit 3' 2>&1) && { echo "a client without a window found one"; failed=1; }
grep -qF 'gone, asked again: ended with no shown window named "^gone$" (windows so named: none)' <<<"$said" ||
    { echo "a client that ends without a window: \"$said\""; failed=1; }

[ "$failed" = 0 ] && echo "managers waited for until they framed a window, clients' windows found when mapped before" \
    "a slow manager and after a dropped map, and the waits that fail say what was missing"
exit $failed
