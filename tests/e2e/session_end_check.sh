#!/bin/bash
# Both games on the SDL2 back end under Xvfb with a window manager (openbox), ended as a desktop ends them:
# - session: the manager and the X server stopped together, as a logout does;
# - starting: the same as soon as the game's window shows, while the game makes its renderer and its first
#   frames (with its settings read, the first game's are written);
# - destroyed: another program destroys the game's window (xdotool windowclose);
# - term, hup: the signals a session's end sends to its programs.
# Each time the game must end as by its close button: with 0, no X error on stderr, and the first game's
# settings written. The first game runs in a window and full screen by turns, on its player page; the
# second on its main menu, full screen and in a window by turns. RUNS is how many times the session's end
# (at the menu and at the start) and the destroyed window are tried for each game (the signals once each).
# A start-up error's box open (the first game without its disc, the second missing a data file), the
# session's end must end each with that error's exit code (4, 1).
# The second game is also ended in play (play-session, play-destroyed, play-term, RUNS times each): it
# continues an automatic save that has counted enough saves for the next one to be written, at a view of
# the village, and must write its automatic save again at its end, a whole save of that view. The save is
# asked for every time: at rest the view draws its frames in memory and meets the display only as it reads
# the input and shows the frame, both outside the frame's mode code (a display lost inside that code would
# leave the save unwritten).
#   session_end_check.sh TOLVAREN2 NELOM WORLD2 WORLD2_DIR X11_PROBE NELOM_SAVE [RUNS]
set -u
tolvaren2=$(realpath "$1")
nelom=$(realpath "$2")
world2=$(realpath "$3")
world2_dir=$(realpath "$4")
probe=$(realpath "$5")
nelom_save=$(realpath "$6")
runs="${7:-2}"
world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
unset VELKGEN_WORLD1_TEST_DIR # not a setting of the programs, which would warn of it
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check
unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
discs="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
# Without a sound device, as the other checks under Xvfb.
export SDL_AUDIODRIVER=dummy
# A player's machine draws with all its processors: the display may go in the middle of any of their work.
[ -n "${VELKGEN_SESSION_END_ALL_THREADS:-}" ] && unset_threads=1 || unset_threads=""

# desktop FOLDER: a display of its own and the manager on it; sets manager_pid.
desktop() {
    start_xvfb "$1" 1024x768
    [ -n "$unset_threads" ] && unset LP_NUM_THREADS
    # No leak check at the game's exit under the manager: its tracer stops every thread, and with the
    # window system's and Mesa's threads winding down it can itself crash (see game1_screen_check.sh).
    export ASAN_OPTIONS="${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}"
    start_manager "$1" openbox
}

# leave_desktop: the manager and the display ended, once the game has; fails, showing them, when the
# game left sanitizer reports.
leave_desktop() {
    local report failed=0
    kill "$manager_pid" "$xvfb_pid" 2>/dev/null
    wait "$manager_pid" "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    for report in "$xvfb_reports".*; do
        [ -e "$report" ] || continue
        echo "sanitizer report $report:"
        cat "$report"
        rm "$report"
        failed=1
    done
    return $failed
}

# start_second_game MODE FOLDER [AT]: the second game from its install, in MODE ("fullscreen" or "window"),
# its output in FOLDER; sets game_pid. Returns once its window shows and a second has passed, or at once
# when AT is "starting".
start_second_game() {
    local mode="$1" folder="$2" at="${3:-}"
    mkdir -p "$folder"
    if [ "$mode" = window ]; then
        (cd "$work/nelom" && VELKGEN_DISC_DRIVES="$nelom_disc" VELKGEN_WINDOW=window exec ./nelom -nosound -nofmv >"$folder/out.txt" 2>"$folder/err.txt") &
    else
        (cd "$work/nelom" && VELKGEN_DISC_DRIVES="$nelom_disc" exec ./nelom -nosound -nofmv >"$folder/out.txt" 2>"$folder/err.txt") &
    fi
    game_pid=$!
    [ -n "$(wait_for_window "^N.{1,2}lom$" "$game_pid")" ] || { echo "no window"; cat "$folder/err.txt"; return 1; }
    [ "$at" = starting ] || sleep 1
}

# start_first_game_at HOW MODE FOLDER: the first game as start_first_game starts it, on its player page; or
# when HOW is "starting", as soon as its window shows.
start_first_game_at() {
    local folder="$3"
    if [ "$1" != starting ]; then
        start_first_game "$2" "$folder" "$tolvaren2" "$world"
        return
    fi
    launch_first_game "$2" "$folder" "$tolvaren2" "$world"
    [ -n "$(wait_for_window "^Tolvaren 2$" "$game_pid")" ] || { echo "no window"; cat "$folder/err.txt"; return 1; }
}

# show_threads: where each thread of a game that did not end waits, before it is killed.
show_threads() {
    local pc
    kill -0 "$game_pid" 2>/dev/null || return 0
    echo "the game's threads:"
    timeout 60 gdb -p "$game_pid" -batch -ex "thread apply all bt" -ex "thread 1" -ex 'p/x $pc' 2>&1 |
        grep -v "^\[New LWP\|^warning:" | tee "$work/threads.txt"
    # Code the debugger cannot name (a shader compiled at run time) is at least placed in its mapping.
    pc=$(sed -n 's/^\$1 = 0x//p' "$work/threads.txt")
    [ -n "$pc" ] && awk -v pc="$pc" '{ split($1, r, "-") }
        length(r[1]) == length(pc) && r[1] <= pc && pc < r[2] { print "the main thread in " $0 }' \
        "/proc/$game_pid/maps"
    return 0
}

# destroy_window WINDOW: another program destroys the window.
destroy_window() {
    xdotool windowclose "$1"
}

# end_game HOW TITLE: the game's desktop ends as HOW says. A window is destroyed again while the game runs:
# the one found may be one the game had just replaced by another (SDL makes the window anew for its
# renderer), which the game no longer shows.
end_game() {
    case "$1" in
    session | starting | play-session) kill "$manager_pid" "$xvfb_pid" ;;
    destroyed | play-destroyed) close_until_ended "$2" "$game_pid" destroy_window ;;
    term | play-term) kill -TERM "$game_pid" ;;
    hup) kill -HUP "$game_pid" ;;
    esac
}

# In play, the second game continues its automatic save at the village's first view.
auto_save="$work/nelom/Data/Savegame/Auto/_AUTO_"
play_scene='Data\Game\Village.wa2'
play_view=1

# hex_zeros N, hex_le32 VALUE, hex_text TEXT: bytes in hex, as nelom_save takes them.
hex_zeros() { printf '%0*d' $((2 * $1)) 0; }
hex_le32() { printf '%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
hex_text() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

# seed_auto_save: the automatic save of a game at the play view, the view alone on the mode stack and not
# yet entered (the continue enters it, and its entry saves), with ten automatic saves counted (from the
# seventh on, each is written).
seed_auto_save() {
    local scene
    scene=$(hex_text "$play_scene")
    mkdir -p "$(dirname "$auto_save")"
    "$nelom_save" "$auto_save" KUVO:65537 "YDRE=$(hex_zeros 134)ffffffff$(hex_zeros 27)$(hex_le32 10)" \
        "XI__=$(hex_zeros 320)000000000000f03f$(hex_zeros 257)$scene$(hex_zeros $((256 - ${#scene} / 2)))$(hex_le32 "$play_view")$(hex_zeros 44176)" \
        END_
}

# bytes_hex FILE OFFSET COUNT: the bytes in hex; le32 HEX: the little-endian int32 of 8 hex digits.
bytes_hex() { od -An -tx1 -v -j "$2" -N "$3" "$1" | tr -d ' \n'; }
le32() { echo $((16#${1:6:2}${1:4:2}${1:2:2}${1:0:2})); }

# saved_count FILE: the count of automatic saves made that FILE holds, when it is a whole save (its chunks,
# from the version to the end mark, fill it exactly) whose view block shows the play view; otherwise says
# what it is not and fails.
saved_count() {
    local file="$1" size offset=0 head tag length count="" shown=""
    size=$(stat -c %s "$file" 2>/dev/null) || { echo "no automatic save"; return 1; }
    while [ "$offset" -lt "$size" ]; do
        head=$(bytes_hex "$file" "$offset" 8)
        [ ${#head} = 16 ] || { echo "the save is cut in a chunk's head, at byte $offset"; return 1; }
        tag=$(printf "\\x${head:0:2}\\x${head:2:2}\\x${head:4:2}\\x${head:6:2}")
        length=$(le32 "${head:8:8}")
        [ "$offset" != 0 ] || [ "$tag" = KUVO ] || { echo "the save does not begin with its version"; return 1; }
        offset=$((offset + 8))
        [ $((offset + length)) -le "$size" ] || { echo "the save's chunk \"$tag\" runs past its end"; return 1; }
        case "$tag" in
        YDRE) count=$(le32 "$(bytes_hex "$file" $((offset + 165)) 4)") ;;
        "XI  ")
            shown="$(tail -c +$((offset + 586)) "$file" | head -c 255 | tr '\0' '\n' | head -n 1)"
            shown="$shown view $(le32 "$(bytes_hex "$file" $((offset + 841)) 4)")"
            ;;
        "END ")
            [ $((offset + length)) = "$size" ] || { echo "the save goes on after its end mark"; return 1; }
            [ "$shown" = "$play_scene view $play_view" ] || { echo "the save shows ${shown:-no view}"; return 1; }
            [ -n "$count" ] || { echo "the save has no game state"; return 1; }
            echo "$count"
            return 0
            ;;
        esac
        offset=$((offset + length))
    done
    echo "the save has no end mark"
    return 1
}

# play_second_game MODE FOLDER: the second game started as start_second_game starts it on the seeded
# automatic save, continued from its main menu (a click on its first choice); returns once the view's
# entry has written the automatic save again and a second has passed, the view at rest.
play_second_game() {
    local folder="$2" tries
    seed_auto_save >/dev/null || return 1
    mkdir -p "$folder"
    touch "$folder/started"
    start_second_game "$1" "$folder" || return 1
    for tries in {1..600}; do
        main_menu_shows && break
        kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; return 1; }
        [ "$tries" = 600 ] && { echo "no main menu"; return 1; }
        sleep 0.2
    done
    xdotool mousemove $(placed_point $(picture_place "^N.{1,2}lom$") 275 256) click 1
    for tries in {1..300}; do
        [ "$auto_save" -nt "$folder/started" ] && break
        kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; return 1; }
        [ "$tries" = 300 ] && { echo "the continue did not enter the view"; return 1; }
        sleep 0.2
    done
    sleep 1
}

# ended_with_auto_save NAME ERRORS SINCE: ended_with_zero, and the automatic save written after the file
# SINCE: a whole save of the play view that counts the view's entry and the end (12).
ended_with_auto_save() {
    local count
    ended_with_zero "$1" "$2" || return 1
    [ "$auto_save" -nt "$3" ] || { echo "$1: no automatic save written"; return 1; }
    count=$(saved_count "$auto_save") || { echo "$1: $count"; return 1; }
    [ "$count" = 12 ] || { echo "$1: the automatic save counts $count saves, not 12"; return 1; }
}

# The install leaves the user's settings alone: the second game's disc is named by the environment.
export XDG_CONFIG_HOME="$work/config"
"$world2" install "$world2_dir" "$work/nelom" "$nelom" >/dev/null || exit 1
nelom_disc="$world2_dir/disc"

cases=()
for i in $(seq "$runs"); do
    cases+=("session $i" "starting $i" "destroyed $i" "play-session $i" "play-destroyed $i" "play-term $i")
done
cases+=("term 1" "hup 1")

failed=0
passed=0
for entry in "${cases[@]}"; do
    read -r how i <<<"$entry"
    case_failed=0
    mode=window
    [ $((i % 2)) = 0 ] && mode=fullscreen
    folder="$work/$how-$i"
    mkdir -p "$folder"

    if [ "${how#play-}" = "$how" ]; then
        mkdir -p "$folder/desktop1"
        desktop "$folder/desktop1" || exit 1
        if VELKGEN_DISC_DRIVES="$discs" start_first_game_at "$how" "$mode" "$folder/game1"; then
            end_game "$how" "^Tolvaren 2$"
            ended_with_settings "first game, $how $i ($mode)" "$folder/game1/err.txt" \
                "$folder/game1/play/tolvar2.cfg" || case_failed=1
        else
            echo "first game, $how $i ($mode): did not start"
            case_failed=1
        fi
        [ -n "$game_pid" ] && show_threads && stop_game "$game_pid" && game_pid=""
        leave_desktop || case_failed=1
    fi

    mkdir -p "$folder/desktop2"
    desktop "$folder/desktop2" || exit 1
    if [ "${how#play-}" != "$how" ]; then
        if play_second_game "$mode" "$folder/game2"; then
            touch "$folder/game2/in-play"
            end_game "$how" "^N.{1,2}lom$"
            ended_with_auto_save "second game, $how $i ($mode)" "$folder/game2/err.txt" \
                "$folder/game2/in-play" || case_failed=1
        else
            echo "second game, $how $i ($mode): did not come into play"
            case_failed=1
        fi
    elif start_second_game "$mode" "$folder/game2" "$how"; then
        end_game "$how" "^N.{1,2}lom$"
        ended_with_zero "second game, $how $i ($mode)" "$folder/game2/err.txt" || case_failed=1
    else
        echo "second game, $how $i ($mode): did not start"
        case_failed=1
    fi
    [ -n "$game_pid" ] && show_threads && stop_game "$game_pid" && game_pid=""
    leave_desktop || case_failed=1
    if [ "$case_failed" = 0 ]; then
        echo "$how $i ($mode): ended as asked"
        passed=$((passed + 1))
    else
        failed=1
    fi
done
echo "${#cases[@]} desktops tried; the games ended as asked in $passed"

# A session's end with a start-up error's box open: the manager and the server stopped together close the
# box as answered, and the game ends with that error's exit code (the first game without its disc 4, the
# second game missing a data file 1), as a signal of the session's end gives it.

# box_session NAME TITLE CODE FOLDER COMMAND...: in a desktop of its own, the game started by COMMAND in
# FOLDER shows its box (a dialog named TITLE); then the session ends.
box_session() {
    local name="$1" title="$2" code="$3" folder="$4" shown="" status
    shift 4
    mkdir -p "$work/$name"
    desktop "$work/$name" || return 1
    (cd "$folder" && exec "$@" >"$work/$name/out.txt" 2>"$work/$name/err.txt") &
    game_pid=$!
    for _ in {1..600}; do
        shown=$(box_window "$title")
        [ -n "$shown" ] && break
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$shown" ] || { echo "$name: no box: $(tail -5 "$work/$name/err.txt")"; leave_desktop; return 1; }
    kill "$manager_pid" "$xvfb_pid"
    for _ in {1..300}; do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && { echo "$name: still running after the session's end"; return 1; }
    wait "$game_pid"
    status=$?
    game_pid=""
    leave_desktop || return 1
    [ "$status" = "$code" ] || { echo "$name: exit status $status, not $code: $(tail -5 "$work/$name/err.txt")"; return 1; }
    echo "$name: its start-up box open, the session's end ended it with $code"
}

mkdir -p "$work/tolvaren2-nodisc" "$work/empty-drive"
cp -R "$world/install/." "$work/tolvaren2-nodisc/"
box_session "tolvaren2-without-its-disc" "Tolvaren II" 4 "$work/tolvaren2-nodisc" env \
    VELKGEN_DISC_DRIVES="$work/empty-drive" "$tolvaren2" || failed=1
cp -R "$work/nelom" "$work/nelom-nodef"
rm "$work/nelom-nodef/Data/Game/Nelom.def"
box_session "nelom-without-a-data-file" "N[^\"]{1,8}lom" 1 "$work/nelom-nodef" env \
    VELKGEN_DISC_DRIVES="$nelom_disc" ./nelom -nosound -nofmv || failed=1
exit $failed
