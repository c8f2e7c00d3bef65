# Sourced by the checks that need a display: start_xvfb FOLDER [WIDTHxHEIGHT] starts a virtual X server
# with a screen of that size (1024x768 by default; its log in FOLDER), sets xvfb_pid and exports DISPLAY;
# it exits the script when the server does not start.
#
# The server never resets: by default an X server resets whenever its last client leaves, and a client
# that connects during the reset is refused or has its connection closed under it. The checks poll the
# server with short-lived clients (xdotool, xwininfo, import) while a program opens its display, so on a
# busy machine a game or a message box would now and then lose its display at start. A third argument
# "resets" starts a bare server that does reset, as a kiosk's or a session's whose only client is the game,
# and logs its clients' connections and disconnections with their process IDs in FOLDER/xvfb.log.
#
# The programs started after it run with the leak check (the sanitizer build's programs leave out the
# system libraries' own leaks themselves, as a developer's run on a desktop does); their sanitizer reports
# go to files in FOLDER, which stop_before_display shows and fails on, so that a leak fails the check even
# of a program the check ends itself. Each check starts with begin_check.
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

# sleep SECONDS: the check's pauses, without a process each: a read that times out on a pipe that never
# gets a line (the checks pause thousands of times, and each short process costs a few milliseconds of a
# busy machine's time).
exec {pause_fd}<> <(:)
sleep() {
    read -r -t "$1" -u "$pause_fd" _ || :
}

# begin_check: an empty scratch folder in $work and no program started yet; at exit the game ($game_pid)
# is ended before the display (end_check).
begin_check() {
    work=$(mktemp -d)
    game_pid=""
    xvfb_pid=""
    trap 'end_check $? "$game_pid"' EXIT
}

# end_check STATUS PID...: the check's end: after a failure what the server has is kept first; the programs
# PID and those started beside them (desktop.sh) are ended before the display, a sanitizer report fails the
# check, and the folder is removed (kept when the check fails: leave_work). Exits with the status.
end_check() {
    local status="$1"
    shift
    [ "$status" = 0 ] || keep_display_state
    stop_before_display "$@" $(own_children $desktop_pids) || status=1
    leave_work "$status"
    exit "$status"
}

# leave_work STATUS: the scratch folder removed after a check that passed; after one that failed it is
# kept (its pictures, the programs' logs and outputs, the server's log) and its place is said, so that a
# failure seen once can be looked into.
leave_work() {
    if [ "$1" = 0 ]; then
        rm -rf "$work"
        return
    fi
    local kept
    kept=$(mktemp -d "${TMPDIR:-/tmp}/velkgen-failed-$(basename "$0" .sh)-XXXXXX") &&
        cp -a "$work/." "$kept/" 2>/dev/null && echo "the check's folder is kept in $kept"
    rm -rf "$work"
}

start_xvfb() {
    local folder="$1"
    local reset=-noreset
    [ "${3:-}" = resets ] && reset="-audit 4"
    exec 3>"$folder/display"
    Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp $reset >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    # Until the server writes its number or ends.
    for _ in {1..1200}; do
        [ -s "$folder/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$folder/display" ] || { echo "Xvfb did not start"; cat "$folder/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$folder/display")"
    # The server has no graphics card: SDL's renderer draws through Mesa's software rasteriser, which by
    # default shares out each frame among a thread per processor. For a 640 x 480 picture the threads'
    # hand-offs cost more than the drawing (two thirds of a game's processor time at its menu, and several
    # checks run at once): one thread draws.
    export LP_NUM_THREADS=0
    xvfb_reports="$folder/sanitizer"
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:log_path=$xvfb_reports"
}

# stop_before_display PID...: ends the programs that use the display before the server goes (a program
# whose server vanishes under it may never come back from its window system's error path): a terminate
# request, then after five seconds a kill; then the server. Fails, showing them, when the programs left
# sanitizer reports.
stop_before_display() {
    local pid report failed=0
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || continue
        for _ in {1..50}; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    for report in "${xvfb_reports:-/nonexistent}".*; do
        [ -e "$report" ] || continue
        echo "sanitizer report $report:"
        cat "$report"
        failed=1
    done
    return $failed
}

# shot_window WINDOW FILE [OPTION...]: the window as import takes it, into FILE. Named an empty or a vanished
# window, import would wait for a click to choose one: the shot fails instead (a game may make its window
# anew, so a window found a moment ago may be gone), and in any case within 30 s.
shot_window() {
    local window="$1" file="$2"
    shift 2
    [ -n "$window" ] || return 1
    timeout 30 import -window "$window" "$@" "$file" </dev/null
}
