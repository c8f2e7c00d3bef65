# Sourced by the checks of the games' windows on a screen that changes (it brings in xvfb.sh and
# screen_check.sh): the check's start, the screen's size by RandR, the manager's frame, the maximised state,
# the options page's switch of the screen's size, the desktop's work area and the window placed by the rule
# it opens by. They look for the window named $title, and switch_to counts the game's switches in $game.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/screen_check.sh"

# begin_window_check TOLVAREN2 X11_PROBE [NELOM WORLD2 WORLD2_DIR]: the check begun (begin_check) with the
# programs in $program, $probe, $nelom, $world2 and the second world's folder in $world2_dir, the first world
# in $world; the games run as a player starts them (in the window they keep, no input file) on the first
# world's discs, without sound; $title the first game's window's, no manager started yet.
begin_window_check() {
    program="$1"
    probe="$2"
    nelom="${3:-}"
    world2="${4:-}"
    world2_dir="${5:-}"
    world="${VELKGEN_WORLD1_TEST_DIR:?the world of world1.build}"
    begin_check
    unset VELKGEN_BACKEND VELKGEN_INPUT_FILE VELKGEN_FRAMES_DIR VELKGEN_VSYNC VELKGEN_WINDOW
    export VELKGEN_DISC_DRIVES="$world/disc1:$world/disc2:$world/disc3:$world/disc4"
    export SDL_AUDIODRIVER=dummy
    title="^Tolvaren 2$"
    manager_pid=""
}

# The screen's size now, which screen_size changes.
screen_w=1920
screen_h=1080
# screen_size WxH: the screen takes that size by RandR (a mode of that size added to the output first).
screen_size() {
    local w=${1%x*} h=${1#*x}
    xrandr | grep -q "^ *$1 " || {
        xrandr --newmode "$1" 60 "$w" "$w" "$w" "$w" "$h" "$h" "$h" "$h" &&
            xrandr --addmode screen "$1"
    } >/dev/null 2>&1
    xrandr --output screen --mode "$1" --fb "$1" || { echo "xrandr cannot make the screen $1"; return 1; }
    screen_w=$w
    screen_h=$h
}

# frame_of WINDOW: the manager's frame around the window (the window itself when it has none).
frame_of() {
    local window="$1" parent root
    root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    for _ in 1 2 3 4 5 6; do
        parent=$(xwininfo -tree -id "$window" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -z "$parent" ] || [ "$parent" = "$root" ] && break
        window="$parent"
    done
    echo "$window"
}

# maximised: the game's window is maximised.
maximised() {
    xprop -id "$(find_window "$title")" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_MAXIMIZED_VERT"
}

# switch_to WIDTH [WHAT]: RESOLUTION clicked on the options page, then the page shown again in a window made for
# the new size (looked at until the game says it changed the size and the page shows).
switch_to() {
    local count clicked
    count=$(screen_switches "$game")
    point_at 430 215 && xdotool click 1
    clicked=$SECONDS
    for _ in {1..240}; do
        sleep 0.25
        [ "$(screen_switches "$game")" -gt "$count" ] && options_shown && return 0
        # A click the game never took (no change said twenty seconds on, the page still shown) is made
        # again, as in the pointer check; a game only slow to take it is not clicked twice.
        if [ $((SECONDS - clicked)) -ge 20 ] && [ "$(screen_switches "$game")" = "$count" ] && options_shown; then
            point_at 430 215 && xdotool click 1
            clicked=$SECONDS
        fi
    done
    echo "${2:+$2: }the options page did not show again at width $1"
    return 1
}

# work_area: "x y width height" of the desktop's work area now: the manager's, else the whole screen (a
# manager gone leaves its last one behind, kept inside the screen).
work_area() {
    "$probe" area
}

# window_geometry WINDOW: "x y width height" of the window on the screen, as xwininfo gives them, in one
# short process (the checks here look at the window's place many times a second).
window_geometry() {
    "$probe" geometry "$1"
}

# placed_by_rule WHAT W H [AX AY AW AH]: within 20 s the game's window is W x H, its middle in the middle of
# the work area (within a pixel; the area given, by default the desktop's whole work area) and its frame
# wholly inside that area, and lies so half a second later. Prints the client area "x y w h".
placed_by_rule() {
    local what="$1" ax ay aw ah x y w h fx fy fw fh last="" now=""
    for _ in {1..40}; do
        now=""
        # The window, its frame and the work area, in one look.
        if read -r x y w h fx fy fw fh ax ay aw ah < <("$probe" placed "$title" 2>/dev/null) && [ -n "${ah:-}" ]; then
            [ $# -ge 7 ] && { ax=$4; ay=$5; aw=$6; ah=$7; }
            now="${w}x$h at $x,$y (framed ${fw}x$fh at $fx,$fy) in the work area ${aw}x$ah at $ax,$ay"
            if [ "$w" = "$2" ] && [ "$h" = "$3" ] &&
                [ $(((2 * x + w) - (2 * ax + aw))) -ge -2 ] && [ $(((2 * x + w) - (2 * ax + aw))) -le 2 ] &&
                [ $(((2 * y + h) - (2 * ay + ah))) -ge -2 ] && [ $(((2 * y + h) - (2 * ay + ah))) -le 2 ] &&
                [ "$fx" -ge "$ax" ] && [ "$fy" -ge "$ay" ] && [ $((fx + fw)) -le $((ax + aw)) ] &&
                [ $((fy + fh)) -le $((ay + ah)) ]; then
                [ "$now" = "$last" ] && { echo "$x $y $w $h"; return 0; }
            fi
        fi
        last="$now"
        sleep 0.5
    done
    echo "$what: the window is ${now:-not shown}, not $2x$3 in the middle of the work area" >&2
    return 1
}

# picture_shot FILE: the 640 x 480 picture as the game's window shows it now: the window's shot, the bars
# beside the picture cut away, brought to 640 x 480.
picture_shot() {
    local w h px py pw ph
    shot_window "$(find_window "$title")" "$work/window-shot.png" -depth 8 2>/dev/null || return 1
    read -r w h < <(identify -format '%w %h\n' "$work/window-shot.png")
    read -r px py pw ph < <(fit_picture "$w" "$h")
    convert "$work/window-shot.png" -crop "${pw}x$ph+$px+$py" +repage -resize '640x480!' "$1"
}

# picture_whole REFERENCE WHAT: within 10 s the window shows the picture whole, as the shot REFERENCE
# (picture_shot) does: a root-mean-square difference below 4 % (a picture drawn for another size of the
# window shows only a part of it, enlarged).
picture_whole() {
    local difference=""
    for _ in {1..20}; do
        if picture_shot "$work/whole.png"; then
            difference=$(compare -metric RMSE "$1" "$work/whole.png" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
            awk -v d="$difference" 'BEGIN { exit !(d < 0.04) }' && return 0
        fi
        sleep 0.5
    done
    echo "$2: the picture is not shown whole (it differs by ${difference:-?} from the one in the window)"
    return 1
}

# fullscreen_over X Y W H REFERENCE WHAT: the game's window covers the monitor (or screen) at X Y of W x H,
# within 20 s, and shows the picture whole in it, as the shot REFERENCE taken in a window does.
fullscreen_over() {
    local x y w h
    for _ in {1..100}; do
        read -r x y w h < <(window_geometry "$(find_window "$title")")
        [ "$x $y $w $h" = "$1 $2 $3 $4" ] && break
        sleep 0.2
    done
    [ "$x $y $w $h" = "$1 $2 $3 $4" ] ||
        { echo "$6: full screen, the window is ${w}x$h at $x,$y, not $3x$4 at $1,$2"; return 1; }
    picture_whole "$5" "$6: full screen over $3x$4 at $1,$2"
}

# caption_double_click: a double click on the game's window's caption, above its client area; the pointer
# then off the window.
caption_double_click() {
    local x y
    read -r x y _ _ < <(window_geometry "$(find_window "$title")")
    xdotool mousemove $((x + 300)) $((y - 8)) click --repeat 2 --delay 80 1
    sleep 0.3
    xdotool mousemove 2 2
}

# maximise WHAT: the game's window maximised by a double click on its caption, within 20 s.
maximise() {
    caption_double_click
    for _ in {1..100}; do
        maximised && return 0
        sleep 0.2
    done
    echo "$1: the window is not maximised"
    return 1
}

# on_own_desktop MANAGER COMMAND...: an X server of 1920 x 1080 of its own, as a desktop that has only ever
# had that manager (openbox, twm, or none), COMMAND run on it, then the manager and the server ended.
on_own_desktop() {
    local m="$1"
    shift
    start_xvfb "$work" 1920x1080
    # Under a manager, no leak check at the game's exit (see game1_screen_check.sh).
    export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
    manager_pid=""
    case "$m" in
    openbox | twm) start_manager "$work" "$m" || return 1 ;;
    esac
    "$@" || return 1
    [ -n "$manager_pid" ] && kill "$manager_pid" && wait "$manager_pid" 2>/dev/null
    kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
}
