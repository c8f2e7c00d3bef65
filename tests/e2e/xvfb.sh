# Sourced by the checks that need a display: start_xvfb FOLDER [WIDTHxHEIGHT] starts a virtual X server
# with a screen of that size (1024x768 by default; its log in FOLDER), sets xvfb_pid and exports DISPLAY;
# it exits the script when the server does not start.
start_xvfb() {
    local folder="$1"
    exec 3>"$folder/display"
    Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    [ -s "$folder/display" ] || { echo "Xvfb did not start"; cat "$folder/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$folder/display")"
    # The leak check stops every thread of the program at its exit through a tracer, which the display
    # driver's threads can crash; leaks are the headless runs' to find.
    export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
}

# stop_before_display PID...: ends the programs that use the display before the server goes (a program
# whose server vanishes under it may never come back from its window system's error path): a terminate
# request, then after five seconds a kill; then the server and its log folder.
stop_before_display() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
