# Sourced by xvfb.sh: what a check starts on its display beside the program it checks (a window manager,
# another client's window), each waited for by what it does, with a bound that says what was missing; and
# what the server had, kept when a check fails.
#
# A manager that has not yet taken the screen when a client maps, or that drops the map, would leave a
# check waiting on a window that never shows (openbox, for one, names its supporting window before it
# handles events, and may hold a map request it read while it started unhandled until another event
# comes): a manager counts as started once a window mapped by another client is framed and shown (the
# probe's test window, the manager stirred meanwhile), and a client's window that does not show is asked
# for again once.

# The programs started here, ended before the server at the check's end.
desktop_pids=""

# own_children PID...: those of the programs that are still this shell's (a program the check ended and
# waited for itself may have left its number to another).
own_children() {
    local pid
    for pid in "$@"; do
        [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = $$ ] && echo "$pid"
    done
}

# start_manager FOLDER NAME [COMMAND...]: the window manager NAME (by default the program of that name;
# openbox without its session manager) with its home and log (NAME.log) in FOLDER, once it has taken the
# screen (up to a minute; the probe $probe looks). Sets manager_pid; fails saying what was missing.
start_manager() {
    local folder="$1" name="$2" answer
    shift 2
    if [ $# = 0 ]; then
        [ "$name" = openbox ] && set -- openbox --sm-disable || set -- "$name"
    fi
    HOME="$folder" "$@" >"$folder/$name.log" 2>&1 &
    manager_pid=$!
    desktop_pids="$desktop_pids $manager_pid"
    answer=$("$probe" manager 60) && return 0
    kill -0 "$manager_pid" 2>/dev/null || answer="$answer; $name has ended: $(tail -5 "$folder/$name.log")"
    echo "$name: $answer"
    return 1
}

# find_window NAME: the shown window whose name matches; nothing when there is none.
find_window() {
    xdotool search --onlyvisible --limit 1 --name "$1" 2>/dev/null
}

# shown_window NAME PID SECONDS: the shown window whose name matches, once there is one; fails when the
# program PID ends first or after SECONDS.
shown_window() {
    local deadline=$((SECONDS + $3)) window
    while :; do
        window=$(find_window "$1")
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$2" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# windows_named NAME: each window whose name matches with its map state, or "none".
windows_named() {
    local window states=""
    for window in $(xdotool search --name "$1" 2>/dev/null); do
        states="$states $(printf '0x%x' "$window") $(xwininfo -id "$window" 2>/dev/null | sed -n 's/.*Map State: //p')"
    done
    echo "${states:- none}"
}

# missing_window WHAT NAME PID SECONDS: says on stderr which window did not show and what there was.
missing_window() {
    if kill -0 "$3" 2>/dev/null; then
        echo "$1: no shown window named \"$2\" in $4 s (windows so named:$(windows_named "$2"))" >&2
    else
        echo "$1: ended with no shown window named \"$2\" (windows so named:$(windows_named "$2"))" >&2
    fi
}

# wait_for_window NAME PID: the shown window whose name matches, once there is one (up to 2 minutes);
# nothing, said on stderr, when the program PID ends first or the time runs out.
wait_for_window() {
    shown_window "$1" "$2" 120 || missing_window "the program $2" "$1" "$2" 120
}

# start_client FOLDER NAME PATTERN COMMAND...: another client (xmessage, xterm, a second game) on the
# display, its output in FOLDER/NAME.log, once its window named PATTERN shows. One that has not shown in
# 30 s is asked again once: its window mapped again when it has one (a manager may have dropped the map),
# else the client started anew; then up to a minute more. Sets client_pid and client_window; fails saying
# what was missing.
start_client() {
    local folder="$1" name="$2" pattern="$3" window
    shift 3
    "$@" >"$folder/$name.log" 2>&1 &
    client_pid=$!
    desktop_pids="$desktop_pids $client_pid"
    client_window=$(shown_window "$pattern" "$client_pid" 30) && return 0
    window=$(xdotool search --limit 1 --name "$pattern" 2>/dev/null)
    if [ -n "$window" ] && kill -0 "$client_pid" 2>/dev/null; then
        echo "$name: its window$(windows_named "$pattern") not shown in 30 s, mapped again" >&2
        xdotool windowmap "$window" 2>/dev/null
    else
        missing_window "$name" "$pattern" "$client_pid" 30
        echo "$name: started anew" >&2
        kill "$client_pid" 2>/dev/null
        wait "$client_pid" 2>/dev/null
        "$@" >>"$folder/$name.log" 2>&1 &
        client_pid=$!
        desktop_pids="$desktop_pids $client_pid"
    fi
    client_window=$(shown_window "$pattern" "$client_pid" 60) && return 0
    missing_window "$name, asked again" "$pattern" "$client_pid" 60
    return 1
}

# keep_display_state: what the server has at a failure, into $work/display-state: its windows with their
# map state, manager's state and names (the probe's tree when the check has the probe, xwininfo's), the
# root's properties and the manager's supporting window, the check's programs and where each waits, where
# the manager waits, and a picture of the screen; then the windows again two seconds after a change of a
# root property, an event every manager hears (a map request the manager held unhandled shows there).
keep_display_state() {
    [ -n "${xvfb_pid:-}" ] && kill -0 "$xvfb_pid" 2>/dev/null || return 0
    local folder="$work/display-state" supporting pids
    mkdir -p "$folder"
    [ -n "${probe:-}" ] && timeout 20 "$probe" tree >"$folder/windows.txt" 2>&1
    timeout 20 xwininfo -root -tree >"$folder/xwininfo.txt" 2>&1
    timeout 20 xprop -root >"$folder/root.txt" 2>&1
    supporting=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$supporting" ] && timeout 20 xprop -id "$supporting" >"$folder/supporting-window.txt" 2>&1
    pids=$(ps -eo pid=,ppid= | awk -v top=$$ '{ parent[$1] = $2 }
        END { for (p in parent) { q = p; while (q in parent && q != top && q > 1) q = parent[q]; if (q == top && p != top) list = list (list == "" ? "" : ",") p } print list }')
    [ -n "$pids" ] && ps -o pid,ppid,stat,wchan:32,etime,time,args -p "$pids" >"$folder/processes.txt" 2>&1
    if [ -n "${manager_pid:-}" ] && kill -0 "$manager_pid" 2>/dev/null && command -v gdb >/dev/null; then
        timeout 30 gdb -p "$manager_pid" -batch -ex "thread apply all bt" >"$folder/manager-threads.txt" 2>&1
    fi
    timeout 30 import -window root "$folder/screen.png" </dev/null 2>/dev/null
    timeout 20 xprop -root -f _VELKGEN_FAILED 32c -set _VELKGEN_FAILED 1 2>/dev/null
    sleep 2
    [ -n "${probe:-}" ] && timeout 20 "$probe" tree >"$folder/windows-after-root-event.txt" 2>&1
}
