#!/bin/bash
# Each game started again and again on a bare X server that resets when its last client leaves, the game
# its only client (a kiosk, or xinit with the game as the session): every start must open its window, and
# end with 0 on a session's end. No connection of the game may close before its window shows: had it been
# the server's only client, the server would reset under the game's next one (which only a fast start
# meets, so the server's log of its clients is read as well). A display that cannot be reached ends a
# start with 2, naming it.
#   bare_server_check.sh TOLVAREN2 NELOM WORLD2 WORLD2_DIR [STARTS]
set -u
tolvaren2=$(realpath "$1")
nelom=$(realpath "$2")
world2=$(realpath "$3")
world2_dir=$(realpath "$4")
starts="${5:-10}"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
unset VELKGEN_WORLD1_TEST_DIR # not a setting of the programs, which would warn of it
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export SDL_AUDIODRIVER=dummy
start_xvfb "$work" 1024x768 resets
# No leak check at the game's exit: ended as it starts, with the window system's and Mesa's threads still
# coming up or winding down, the check's tracer can itself fail (see session_end_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}"

"$world2" install "$world2_dir" "$work/nelom" "$nelom" >/dev/null || exit 1
mkdir -p "$work/tolvaren2/config"
cp -R "$world/install/." "$work/tolvaren2/"

# closed_early PID: true when the server's log has a connection of the process PID closed.
closed_early() {
    awk -v pid="$1" '/ connected from / { owner[$9] = ($0 ~ "pid=" pid " ") }
                     / disconnected$/ && owner[$9] { found = 1 } END { exit !found }' "$work/xvfb.log"
}

# drawn WINDOW PID: waits until the game has drawn into its window (anything but black): its window shows
# before its renderer is made, which on a loaded machine takes longer than a session's end may wait (the
# game then ends at once, with 143, as at any start before it can draw). A first picture that is black is
# waited for 20 s at most.
drawn() {
    local level
    for _ in {1..40}; do
        kill -0 "$2" 2>/dev/null || return 0
        level=$(timeout 30 import -window "$1" -colorspace Gray -format "%[fx:maxima]" info: </dev/null 2>/dev/null)
        awk -v l="${level:-0}" 'BEGIN { exit !(l > 0) }' && return 0
        sleep 0.5
    done
}

# connected PID: true when the server's log has a connection of the process PID.
connected() {
    awk -v pid="$1" '/ connected from / && $0 ~ "pid=" pid " " { found = 1 } END { exit !found }' "$work/xvfb.log"
}

# opens NAME TITLE FOLDER COMMAND...: starts the command in FOLDER; the window named TITLE must show within
# 60 s, no connection of the game closed by then, and the game, once it draws, end with 0 on SIGTERM. The
# server is looked at only once the game has connected: before that the check's own look would be the
# server's last client, and its leaving would reset the server under the game's first connection.
opens() {
    local name="$1" title="$2" folder="$3" window="" status
    shift 3
    (cd "$folder" && XDG_CONFIG_HOME="$work/config" exec "$@" >"$work/out.txt" 2>"$work/err.txt") &
    game_pid=$!
    for _ in {1..120}; do
        sleep 0.5
        kill -0 "$game_pid" 2>/dev/null || break
        connected "$game_pid" || continue
        window=$(find_window "$title")
        [ -n "$window" ] && break
    done
    if [ -z "$window" ]; then
        echo "$name: no window"
        tail -5 "$work/err.txt"
        stop_game "$game_pid"
        game_pid=""
        return 1
    fi
    if closed_early "$game_pid"; then
        echo "$name: the game closed a connection to the display as it started"
        stop_game "$game_pid"
        game_pid=""
        return 1
    fi
    drawn "$window" "$game_pid"
    kill -TERM "$game_pid"
    ended_with_zero "$name" "$work/err.txt"
}

failed=0
for start in $(seq "$starts"); do
    opens "tolvaren2 start $start" "^Tolvaren 2$" "$work/tolvaren2" env \
        VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4" "$tolvaren2" || failed=1
    opens "nelom start $start" "^N.{1,2}lom$" "$work/nelom" env VELKGEN_DISC_DRIVES="$world2_dir/disc" \
        ./nelom -nosound -nofmv || failed=1
done

# A display no server answers on: exit 2 and its name, never a game played unseen.
for program in "$tolvaren2" "$nelom"; do
    (cd "$work/nelom" && DISPLAY=:4093 exec "$program" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    if [ "$status" != 2 ] || ! grep -q '":4093" cannot be reached' "$work/err.txt"; then
        echo "$(basename "$program") on an unreachable display: exit status $status"
        cat "$work/err.txt"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "$starts starts of each game opened their window"
exit $failed
