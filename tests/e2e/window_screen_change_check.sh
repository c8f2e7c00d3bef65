#!/bin/bash
# The first game's window at every change of the screen, by the one rule it opens by: the largest whole
# multiple of the picture that fits the work area with the frame (its pixels sharp squares), in the middle
# of the work area, and its kept size again on a screen where that fits. Under each manager, openbox, twm
# and none, an X server of 1920 x 1080 of its own whose size RandR changes, and one start of the game in a
# window:
# - the first window twice the picture in the middle; its size hints tell the place it lies at;
# - on the player page, the exit button in the picture's bottom-right corner, lit (animated) under the
#   pointer, goes out when the pointer leaves the window through that corner, by its bottom and its right
#   edge, in one jump (no last motion by the edge) and step by step;
# - the screen made 1024 x 768, 800 x 600: once the picture, in the middle; 1920 x 1080 again: twice, in
#   the middle;
# - full screen (Alt+Enter) across a change to 1024 x 768, the picture whole on the smaller screen, then
#   Alt+Enter: once, in the middle; 1920 x 1080 again: twice, in the middle;
# - under openbox, maximised (a double click on its caption) across a change to 1024 x 768 and restored (a
#   double click again): once, in the middle of the smaller screen, all of it on it;
# - on the screen made 1024 x 768, the options page's switch to 800 x 600: 800 x 600 in the middle; back
#   to 640 x 480: once, in the middle; 1920 x 1080 again: twice, in the middle.
# - the second game under twm, its encyclopaedia page's X and AZ buttons in the picture's bottom corners lit
#   under the pointer: each goes out as the pointer leaves the window from it by the nearest corner and by
#   the bottom edge, in one jump and step by step.
#   window_screen_change_check.sh TOLVAREN2 X11_PROBE NELOM WORLD2 WORLD2_DIR [PART...]
# A part is a manager (openbox, twm, none: the first game under it) or encyclopaedia (the second game's
# buttons); by default all four.
set -u
source "$(dirname "$0")/window_place.sh"
begin_window_check "$@"
shift 5

# hints_tell_place WHAT: the window's size hints give a place between its frame's corner and its own, and
# its size.
hints_tell_place() {
    local window x y w h fx fy hints hx hy hw hh
    window=$(find_window "$title")
    read -r x y w h < <(window_geometry "$window")
    read -r fx fy _ _ < <(window_geometry "$(frame_of "$window")")
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    read -r hx hy < <(sed -n 's/.*program specified location: \(-\?[0-9]*\), \(-\?[0-9]*\).*/\1 \2/p' <<<"$hints")
    read -r hw hh < <(sed -n 's/.*program specified size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$hints")
    [ -n "${hx:-}" ] && [ "$hx" -ge "$fx" ] && [ "$hx" -le "$x" ] && [ "$hy" -ge "$fy" ] && [ "$hy" -le "$y" ] &&
        [ "${hw:-}" = "$w" ] && [ "${hh:-}" = "$h" ] ||
        { echo "$1: the size hints tell ${hx:-no place},${hy:-} ${hw:-?}x${hh:-?} for the window ${w}x$h at $x,$y framed from $fx,$fy:"; echo "$hints"; return 1; }
}

# exit_digest: a digest of where the player page's exit button lies (the picture's bottom-right corner).
exit_digest() {
    picture_digest "$title" 570 410 630 470
}

# exit_still DIGEST: the exit button shows DIGEST on three looks in a row within 10 s: still, not lit.
exit_still() {
    local seen=0
    for _ in {1..50}; do
        if [ "$(exit_digest)" = "$1" ]; then
            seen=$((seen + 1))
            [ "$seen" -ge 3 ] && return 0
        else
            seen=0
        fi
        sleep 0.2
    done
    return 1
}

# exit_lit DIGEST: within 10 s the exit button shows other than DIGEST: lit, its animation running.
exit_lit() {
    for _ in {1..50}; do
        [ "$(exit_digest)" != "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# pointer_out WAY X0 Y0 X1 Y1: the pointer from X0 Y0 to X1 Y1 off the window: in one jump when WAY ends in
# "jump" (no motion by the window's edge), else step by step.
pointer_out() {
    local i
    if [ "${1#*-}" = jump ]; then
        xdotool mousemove "$4" "$5"
        return
    fi
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($2 + ($4 - $2) * i / 10)) $(($3 + ($5 - $3) * i / 10))
        sleep 0.03
    done
}

# leaves_unlit WHAT: the pointer, off the window, over the exit button (lit) and out of the window from
# there by its bottom-right corner, its bottom edge and its right edge, in one jump (no motion by the edge)
# and step by step: the button goes out each time.
leaves_unlit() {
    local still x y w h bx by way tx ty
    read -r x y w h < <(window_geometry "$(find_window "$title")")
    xdotool mousemove 2 2
    sleep 1
    still=$(exit_digest) || { echo "$1: no window"; return 1; }
    exit_still "$still" || { echo "$1: the exit button moves with the pointer off the window"; return 1; }
    for way in corner-jump corner-steps bottom-jump bottom-steps right-jump right-steps; do
        read -r bx by < <(picture_point "$title" 600 440)
        case "$way" in
        corner-*) tx=$((x + w + 40)); ty=$((y + h + 40)) ;;
        bottom-*) tx=$bx; ty=$((y + h + 40)) ;;
        right-*) tx=$((x + w + 40)); ty=$by ;;
        esac
        xdotool mousemove "$bx" "$by"
        exit_lit "$still" || { echo "$1: the exit button is not lit under the pointer"; return 1; }
        sleep 0.3
        pointer_out "$way" "$bx" "$by" "$tx" "$ty"
        exit_still "$still" ||
            { echo "$1, $way: the exit button stays lit after the pointer left the window"; return 1; }
    done
}

# members MANAGER: every change of the screen under the manager.
members() {
    local m="$1"
    game="$work/$m"
    xdotool mousemove 2 2
    start_first_game window "$game" "$program" "$world" || return 1
    placed_by_rule "$m: at start" 1280 960 >/dev/null || return 1
    picture_shot "$work/picture.png" || { echo "$m: no shot of the window"; return 1; }
    hints_tell_place "$m: at start" || return 1
    leaves_unlit "$m" || return 1

    # The screen smaller, smaller still and back.
    screen_size 1024x768 || return 1
    placed_by_rule "$m: the screen made 1024 x 768" 640 480 >/dev/null || return 1
    hints_tell_place "$m: the screen made 1024 x 768" || return 1
    screen_size 800x600 || return 1
    placed_by_rule "$m: the screen made 800 x 600" 640 480 >/dev/null || return 1
    screen_size 1920x1080 || return 1
    placed_by_rule "$m: the screen made 1920 x 1080 again" 1280 960 >/dev/null || return 1
    hints_tell_place "$m: the screen made 1920 x 1080 again" || return 1

    # Full screen across a change, then back in a window.
    xdotool key alt+Return
    fullscreen_over 0 0 1920 1080 "$work/picture.png" "$m" || return 1
    screen_size 1024x768 || return 1
    fullscreen_over 0 0 1024 768 "$work/picture.png" "$m: the screen made 1024 x 768" || return 1
    xdotool key alt+Return
    placed_by_rule "$m: full screen across a change to 1024 x 768, then Alt+Enter" 640 480 >/dev/null || return 1
    screen_size 1920x1080 || return 1
    placed_by_rule "$m: and the screen made 1920 x 1080 again" 1280 960 >/dev/null || return 1

    # Maximised across a change and restored.
    if [ "$m" = openbox ]; then
        maximise "$m" || return 1
        screen_size 1024x768 || return 1
        sleep 2
        maximised || { echo "$m: the window is no longer maximised on the screen made 1024 x 768"; return 1; }
        caption_double_click
        placed_by_rule "$m: maximised across a change to 1024 x 768, restored" 640 480 >/dev/null || return 1
        maximised && { echo "$m: restored, the window is still maximised"; return 1; }
        screen_size 1920x1080 || return 1
        placed_by_rule "$m: restored, the screen made 1920 x 1080 again" 1280 960 >/dev/null || return 1
    fi

    # The switch to 800 x 600 after a change, and back.
    screen_size 1024x768 || return 1
    placed_by_rule "$m: the screen made 1024 x 768 before the switch" 640 480 >/dev/null || return 1
    open_options "$m" "$game" || return 1
    switch_to 800 "$m" || return 1
    placed_by_rule "$m: switched to 800 x 600 on the screen made 1024 x 768" 800 600 >/dev/null || return 1
    switch_to 640 "$m" || return 1
    placed_by_rule "$m: switched back to 640 x 480" 640 480 >/dev/null || return 1
    screen_size 1920x1080 || return 1
    placed_by_rule "$m: the screen made 1920 x 1080 after the switches" 1280 960 >/dev/null || return 1
    switch_to 800 "$m" || return 1
    placed_by_rule "$m: switched to 800 x 600 on 1920 x 1080" 800 600 >/dev/null || return 1
    switch_to 640 "$m" || return 1
    placed_by_rule "$m: switched back to 640 x 480 on 1920 x 1080" 1280 960 >/dev/null || return 1

    kill "$game_pid"
    ended_with_zero "$m" "$game/err.txt" || return 1
}

# area_digest X0 Y0 X1 Y1: a digest of that area of the second game's picture as the screen shows it.
area_digest() {
    picture_digest "^N.{1,2}lom$" "$@"
}

# encyclopaedia_leaves: the second game under twm on its encyclopaedia page (its entry clicked on the main
# page); the X button (bottom left) and the AZ button (bottom right), lit under the pointer, go out as the
# pointer leaves the window from them.
encyclopaedia_leaves() {
    local t="^N.{1,2}lom$" x y w h button name bx by area still way tx ty seen
    start_xvfb "$work" 1920x1080
    export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
    start_manager "$work" twm || return 1
    "$world2" install "$world2_dir" "$work/nelom" "$nelom" >/dev/null || { echo "the second game's world does not install"; return 1; }
    xdotool mousemove 2 2
    (cd "$work/nelom" && XDG_CONFIG_HOME="$work/nelom-config" VELKGEN_WINDOW=window \
        VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc" exec ./nelom -nosound -nofmv >"$work/nelom-out.txt" \
        2>"$work/nelom-err.txt") &
    game_pid=$!
    [ -n "$(wait_for_window "$t" "$game_pid")" ] || { echo "nelom: no window"; return 1; }
    for _ in {1..240}; do
        main_menu_shows && break
        sleep 0.5
    done
    main_menu_shows || { echo "nelom: the main page does not show"; return 1; }
    read -r bx by < <(picture_point "$t" 242 364)
    xdotool mousemove "$bx" "$by" click 1
    for _ in {1..240}; do
        read -r r _ b < <("$probe" pixel $(picture_point "$t" 320 100))
        [ "${r:-0}" -gt 50 ] && [ "$r" -lt 100 ] && [ "$b" -lt 50 ] && break
        sleep 0.5
    done
    read -r x y w h < <(window_geometry "$(find_window "$t")")
    for button in "X 33 450 10 425 56 472" "AZ 606 450 583 425 630 472"; do
        read -r name bx by area <<<"$button"
        xdotool mousemove 2 2
        sleep 1
        still=$(area_digest $area)
        for way in corner-jump corner-steps bottom-jump bottom-steps; do
            read -r bx by < <(picture_point "$t" $(cut -d' ' -f2,3 <<<"$button"))
            case "$way" in
            corner-*) ty=$((y + h + 40)); [ "$name" = X ] && tx=$((x - 40)) || tx=$((x + w + 40)) ;;
            bottom-*) tx=$bx; ty=$((y + h + 40)) ;;
            esac
            xdotool mousemove "$bx" "$by"
            seen=""
            for _ in {1..50}; do
                [ "$(area_digest $area)" != "$still" ] && { seen=1; break; }
                sleep 0.2
            done
            [ -n "$seen" ] || { echo "nelom: the $name button is not lit under the pointer"; return 1; }
            sleep 0.3
            pointer_out "$way" "$bx" "$by" "$tx" "$ty"
            seen=""
            for _ in {1..50}; do
                [ "$(area_digest $area)" = "$still" ] && { seen=1; break; }
                sleep 0.2
            done
            [ -n "$seen" ] || { echo "nelom, $way: the $name button stays lit after the pointer left the window"; return 1; }
        done
    done
    kill "$game_pid"
    ended_with_zero nelom "$work/nelom-err.txt" || return 1
}

[ $# -gt 0 ] || set -- openbox twm none encyclopaedia
for part in "$@"; do
    case "$part" in
    openbox | twm | none)
        on_own_desktop "$part" members "$part" || exit 1
        echo "$part: at every change of the screen (RandR smaller and back, full screen across a change," \
            "maximised across a change and restored under openbox, the switch to 800 x 600 after a change) the" \
            "largest whole multiple of the picture that fits, in the middle of the work area; the exit button" \
            "out whenever the pointer left the window; the size hints at the window's place"
        ;;
    encyclopaedia)
        encyclopaedia_leaves || exit 1
        echo "encyclopaedia: under twm the second game's X and AZ buttons out whenever the pointer left the window"
        ;;
    *) echo "no such part of the check: $part"; exit 2 ;;
    esac
done
