#!/bin/bash
# Message boxes over the game's window under a window manager (openbox), on the SDL2 back end:
# - a box without an owner, over a window and over full screen (box_over_window), belongs to the game's
#   window (transient for it); the game's window is never iconic, and has the focus back after the answer;
# - the signals of a session's end (SIGTERM, SIGHUP) close an open box as answered with its first button,
#   and the program then ends as the signal ends it otherwise (box_over_window: 0);
# - each game's start-up error box, open: SIGTERM ends the game within seconds with the exit code of the
#   error (the first game's "no disc" box 4, the second game's fatal load box 1).
#   box_owner_check.sh BOX_OVER_WINDOW X11_CLOSE TOLVAREN2 NELOM WORLD2 WORLD2_DIR X11_PROBE
set -u
show=$(realpath "$1")
close=$(realpath "$2")
tolvaren2=$(realpath "$3")
nelom=$(realpath "$4")
world2=$(realpath "$5")
world2_dir=$(realpath "$6")
probe=$(realpath "$7")
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
unset VELKGEN_WORLD1_TEST_DIR # not a setting of the programs, which would warn of it
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
export SDL_AUDIODRIVER=dummy
start_xvfb "$work" 1024x768
# No leak check at the programs' exit under the manager (see session_end_check.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}"
start_manager "$work" openbox || exit 1

# wait_for_box TITLE PID: the box's window once it shows (up to a minute); nothing when the program PID
# ends first.
wait_for_box() {
    local box=""
    for _ in {1..600}; do
        box=$(box_window "$1")
        [ -n "$box" ] && break
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    echo "$box"
}

# give_up TEXT: says what failed and ends the program ($game_pid) and any box left on the screen (a box's
# own process may outlive the program), so that the next case does not meet them; fails.
give_up() {
    local window
    echo "$1"
    stop_game "$game_pid"
    game_pid=""
    for window in $(xdotool search --name "^(Velkgen box check|Tolvaren II|N.{1,2}lom)$" 2>/dev/null); do
        xdotool windowkill "$window" 2>/dev/null
    done
    return 1
}

# iconic WINDOW: true when the manager has made the window an icon.
iconic() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Iconic"
}

# ended_with NAME CODE SECONDS: the program ($game_pid) ends within so many seconds with the exit code.
ended_with() {
    local status
    for _ in $(seq $(($3 * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$game_pid" 2>/dev/null || give_up "$1: still running after $3 s" || return 1
    wait "$game_pid"
    status=$?
    game_pid=""
    [ "$status" = "$2" ] || give_up "$1: exit status $status where $2 was expected: $(tail -5 "$work/err.txt")" || return 1
}

# answered MODE: the box over the window in MODE answered by Return; the window stays as it was and has
# the focus back.
answered() {
    local mode="$1" owner box state
    "$show" "$mode" >"$work/out.txt" 2>"$work/err.txt" &
    game_pid=$!
    box=$(wait_for_box "Velkgen box check" "$game_pid")
    [ -n "$box" ] || give_up "$mode: no box: $(cat "$work/err.txt")" || return 1
    owner=$(find_window "^Velkgen box owner$")
    [ -n "$owner" ] || give_up "$mode: no window under the box" || return 1
    xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$owner")$" ||
        give_up "$mode: the box is not the window's: $(xprop -id "$box" WM_TRANSIENT_FOR)" || return 1
    sleep 0.5
    ! iconic "$owner" || give_up "$mode: the window is an icon under its box" || return 1
    # Return once the box has the focus.
    for _ in {1..50}; do
        xdotool windowfocus "$box" 2>/dev/null
        sleep 0.1
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((box))" ] && break
    done
    xdotool key Return
    for _ in {1..100}; do
        grep -q "^answer" "$work/out.txt" && break
        sleep 0.1
    done
    [ "$(cat "$work/out.txt")" = "answer 6" ] || give_up "$mode: answered \"$(cat "$work/out.txt")\"" || return 1
    for _ in {1..50}; do
        ! iconic "$owner" && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$owner" ] && break
        sleep 0.1
    done
    ! iconic "$owner" || give_up "$mode: the window is an icon after the answer" || return 1
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$owner" ] ||
        give_up "$mode: the focus is on $(xdotool getwindowfocus 2>/dev/null), not the window $owner" || return 1
    "$close" "$owner" || give_up "$mode: cannot close the window" || return 1
    ended_with "$mode" 0 10 && echo "$mode: the box over the window answered, the window as it was, focused"
}

# signalled SIGNAL: the box over a window, then the signal: the box is answered Yes, and the program ends
# with 0.
signalled() {
    local box
    "$show" window >"$work/out.txt" 2>"$work/err.txt" &
    game_pid=$!
    box=$(wait_for_box "Velkgen box check" "$game_pid")
    [ -n "$box" ] || give_up "$1: no box: $(cat "$work/err.txt")" || return 1
    kill "-$1" "$game_pid"
    ended_with "$1" 0 10 || return 1
    [ "$(cat "$work/out.txt")" = "answer 6" ] || give_up "$1: answered \"$(cat "$work/out.txt")\"" || return 1
    [ -z "$(box_window "Velkgen box check")" ] || give_up "$1: the box stays" || return 1
    echo "$1: the box closed as answered Yes, the program ended with 0"
}

# start_error NAME TITLE CODE FOLDER COMMAND...: a game whose start-up error box shows, then SIGTERM: it
# ends within 10 s with the code, its box gone.
start_error() {
    local name="$1" title="$2" code="$3" folder="$4" box
    shift 4
    (cd "$folder" && XDG_CONFIG_HOME="$work/config" exec "$@" >"$work/out.txt" 2>"$work/err.txt") &
    game_pid=$!
    box=$(wait_for_box "$title" "$game_pid")
    [ -n "$box" ] || give_up "$name: no box: $(tail -5 "$work/err.txt")" || return 1
    kill -TERM "$game_pid"
    ended_with "$name" "$code" 10 || return 1
    [ -z "$(box_window "$title")" ] || give_up "$name: the box stays" || return 1
    echo "$name: its start-up box open, SIGTERM ended it with $code"
}

failed=0
answered window || failed=1
answered fullscreen || failed=1
signalled TERM || failed=1
signalled HUP || failed=1

mkdir -p "$work/tolvaren2" "$work/empty-drive"
cp -R "$world/install/." "$work/tolvaren2/"
start_error "tolvaren2 without its disc" "Tolvaren II" 4 "$work/tolvaren2" env \
    VELKGEN_DISC_DRIVES="$work/empty-drive" "$tolvaren2" || failed=1
"$world2" install "$world2_dir" "$work/nelom" "$nelom" >/dev/null || exit 1
rm "$work/nelom/Data/Game/Nelom.def"
start_error "nelom without a data file" "N[^\"]{1,8}lom" 1 "$work/nelom" env VELKGEN_DISC_DRIVES="$world2_dir/disc" \
    ./nelom -nosound -nofmv || failed=1
exit $failed
