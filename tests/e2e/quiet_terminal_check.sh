#!/bin/bash
# A quiet terminal: what each program writes on stderr is the warnings and errors a player or a modder
# must see, and nothing of its routine debug output ("Driver Direct Draw : ...", "interp: SET ...").
# - make run headless: the world velk_world1 wrote as the target world1 writes it (the test world1.build,
#   which holds the builder's stderr empty, wrote it once for every test), then scripts/run with the build folder as make run gives it and VELKGEN_BACKEND=headless
#   beside a display's name, playing the first game's walk (tools/world1/data/walk.txt) headless: nothing. The intro chain's end (no "intro02") is
#   no fault: it stays in the log and off the terminal. The world holds every stand of its heroes, so no
#   stand is missed.
# - make run-nelom without a display: scripts/run-nelom with the build folder, which builds and installs
#   the second world and plays its walk (tools/world2/walk.txt) headless: nothing.
# The scripts run from a folder laid out as the project's root, its build folder this build's.
# - Each program on the SDL2 back end under Xvfb with no sound device (ALSA with an empty configuration,
#   so the same on a machine that has a sound card), closed by its close button: one warning, that the game
#   runs without sound with the sound library's reason, and none of that library's own messages.
# Each part is a test of its own, with a time limit of its own (PART: walk1, walk2, sdl1 or sdl2).
#   quiet_terminal_check.sh PART TOLVAREN2 NELOM WORLD2 WORLD2_DIR SOURCE_DIR X11_CLOSE BUILD_DIR
set -u
part="$1"
tolvaren2="$2"
nelom="$3"
world2="$4"
world2_dir="$5"
source_dir="$6"
close="$7"
build_dir="$8"
world1="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
unset VELKGEN_WORLD1_TEST_DIR # not a setting of the programs, which would warn of it
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/screen_check.sh"
begin_check
failed=0

# expect_stderr NAME FILE [LINE...]: the file holds exactly the lines given (none: it is empty).
expect_stderr() {
    local name="$1" file="$2"
    shift 2
    local count
    count=$(wc -l <"$file")
    if [ "$(cat "$file")" != "$( (($# > 0)) && printf '%s\n' "$@")" ]; then
        echo "$name: $count lines on stderr where $# were expected:"
        cat "$file"
        failed=1
    else
        echo "$name: $count lines on stderr"
    fi
}

# expect_no_sound_line NAME FILE: the file holds one line, that the game runs without sound.
expect_no_sound_line() {
    local count
    count=$(wc -l <"$2")
    if [ "$count" != 1 ] || ! grep -qE '^warning: no sound device could be opened \(.+\): the game runs without sound\.$' "$2"; then
        echo "$1: $count lines on stderr where one, that the game runs without sound, was expected:"
        cat "$2"
        failed=1
    else
        echo "$1: 1 line on stderr: $(cat "$2")"
    fi
}

# expect_walk_played NAME OUT LINE FRAMES: the script's last line on stdout said why it ran headless and
# where the frames go (LINE, then the folder's path), and the walk wrote frames there.
expect_walk_played() {
    local name="$1" out="$2" line="$3" frames="$4" said
    said=$(tail -n 1 "$out")
    if [ "${said#"$line"}" = "$said" ] || ! [ "${said#"$line"}" -ef "$frames" ] ||
        [ -z "$(ls -A "$frames" 2>/dev/null)" ]; then
        echo "$name: its last line on stdout is not \"$line$frames\", or that folder holds no frame:"
        cat "$out"
        failed=1
    fi
}

first_game_settings() {
    export VELKGEN_DISC_DRIVES="$world1/disc1:$world1/disc2:$world1/disc3:$world1/disc4"
    export XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache"
    mkdir -p "$1/config" "$1/cache" "$1/game"
    cp -R "$world1/install/." "$1/game/"
}

# root FOLDER: the folder laid out as the project's root, with this build as build/this.
root() {
    mkdir -p "$1/build"
    ln -s "$source_dir/scripts" "$1/scripts"
    ln -s "$source_dir/tools" "$1/tools"
    ln -s "$build_dir" "$1/build/this"
}

# walk1, walk2: make run and make run-nelom headless, after their builds. Their own settings go to the
# test's folders; one frame in a thousand is written, so that the walks' time goes to the games.
walk1() {
    (
        root "$work/walk1"
        export XDG_CONFIG_HOME="$work/walk1/config" XDG_CACHE_HOME="$work/walk1/cache"
        unset WAYLAND_DISPLAY VELKGEN_DISC_DRIVES
        # Headless asked for, though a display is named: the walk plays all the same.
        export DISPLAY=:9999 VELKGEN_BACKEND=headless
        # scripts/run only reads the world: build/world1 is the one world1.build wrote.
        ln -s "$world1" "$work/walk1/build/world1"
        cd "$work/walk1" || exit 1
        # While a copy of the game holds its lock, the world is not copied into the folder it plays from.
        lock="$work/walk1/config/velkgen/Tolvaren 2"
        mkdir -p "${lock%/*}" && touch "$lock"
        status=0
        flock -x "$lock" scripts/run build/this >"$work/walk1/held.txt" 2>&1 || status=$?
        if [ "$status" != 3 ] || [ "$(cat "$work/walk1/held.txt")" != "error: a copy of the game is running: it holds the lock file $lock" ] ||
            [ -e build/run/tolvaren2/wam ]; then
            echo "make run while the game runs: exit $status, the folder written or other words:"
            cat "$work/walk1/held.txt"
            exit 1
        fi
            VELKGEN_CPU_CLASS=0 VELKGEN_FRAMES_EVERY=1000 scripts/run build/this >"$work/walk1/out.txt" 2>"$work/walk1/err.txt"
    ) || { echo "make run ended with $?"; cat "$work/walk1/err.txt"; exit 1; }
    expect_stderr "make run" "$work/walk1/err.txt"
    expect_walk_played "make run" "$work/walk1/out.txt" \
        "run: VELKGEN_BACKEND=headless; running headless, frames go to " "$work/walk1/build/run/tolvaren2/frames"
    local log="$work/walk1/build/run/tolvaren2/tolvaren2.log"
    grep -F "<<< erreur : " "$log" | grep -qF 'd:\datas_t2\apc\intro02.apc' ||
        { echo "the log lacks the intro chain's end"; failed=1; }
    if grep -F "<<< erreur : " "$log" | grep -qiF '3d\dial\h'; then
        echo "the log names a hero's stand missed:"
        grep -F "<<< erreur : " "$log" | grep -iF '3d\dial\h'
        failed=1
    fi
}

walk2() {
    (
        root "$work/walk2"
        export XDG_CONFIG_HOME="$work/walk2/config"
        unset DISPLAY WAYLAND_DISPLAY VELKGEN_DISC_DRIVES
        cd "$work/walk2" && VELKGEN_FRAMES_EVERY=1000 scripts/run-nelom build/this >"$work/walk2/out.txt" 2>"$work/walk2/err.txt"
    ) || { echo "make run-nelom ended with $?"; cat "$work/walk2/err.txt"; exit 1; }
    expect_stderr "make run-nelom" "$work/walk2/err.txt"
    expect_walk_played "make run-nelom" "$work/walk2/out.txt" \
        "run-nelom: no display; running headless, frames go to " "$work/walk2/build/run/nelom/frames"
}

# play_and_close NAME TITLE FOLDER COMMAND...: starts the program in the folder, closes its window by the
# close button once it shows, and expects it to end with 0. The game may make its window anew as it
# starts: the close goes to every window of its title, again until the game ends.
play_and_close() {
    local name="$1" title="$2" folder="$3" window=""
    shift 3
    (cd "$folder" && exec "$@" >/dev/null 2>"$folder/../err.txt") &
    game_pid=$!
    window=$(wait_for_window "^$title\$" "$game_pid")
    [ -n "$window" ] || { echo "$name: no window"; cat "$folder/../err.txt"; return 1; }
    close_until_ended "^$title\$" "$game_pid" "$close" || { echo "$name: still running after the close"; return 1; }
    wait "$game_pid"
    local status=$?
    game_pid=""
    [ "$status" = 0 ] || { echo "$name: exit status $status"; cat "$folder/../err.txt"; return 1; }
}

# without_sound: the SDL2 back end under Xvfb with no sound device.
without_sound() {
    start_xvfb "$work"
    unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC
    export VELKGEN_WINDOW=window SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/alsa.conf"
    : >"$ALSA_CONFIG_PATH"
}

sdl1() {
    without_sound
    first_game_settings "$work/sdl1"
    play_and_close "the first game without sound" "Tolvaren 2" "$work/sdl1/game" "$tolvaren2" || exit 1
    expect_no_sound_line "the first game without sound" "$work/sdl1/err.txt"
}

sdl2() {
    without_sound
    export XDG_CONFIG_HOME="$work/sdl2/config"
    "$world2" install "$world2_dir" "$work/sdl2/game" "$nelom" >/dev/null || exit 1
    # The installer leaves the user's settings alone: the disc is named here.
    export VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc"
    play_and_close "the second game without sound" "N.{1,2}lom" "$work/sdl2/game" ./nelom -nofmv || exit 1
    expect_no_sound_line "the second game without sound" "$work/sdl2/err.txt"
}

case "$part" in
walk1 | walk2 | sdl1 | sdl2) "$part" ;;
*) echo "no part $part"; exit 2 ;;
esac
exit $failed
