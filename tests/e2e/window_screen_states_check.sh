#!/bin/bash
# Both games' windows at the changes of the screen met in every state of the window, by the one rule they
# open by: the largest whole multiple of the picture that fits the work area of the monitor the window lies
# on, with the frame, in its middle; a window not in a window meanwhile (iconified, maximised, full screen)
# takes that place as it comes back. Under each manager, openbox, twm and none, an X server of 1920 x 1080
# of its own, each game started in a window:
# - iconified (openbox, twm: the manager's icon; none: the request asks no one, so the window is withdrawn
#   by hand) across the screen made 1024 x 768, shown again: once the picture, in the middle; iconified
#   again across 1920 x 1080, shown again: twice, in the middle, each picture pixel a sharp 2 x 2 square;
# - the screen split into two monitors of 960 x 1080 (RandR monitors, "left" on the output and "right"): the
#   window moved so that its middle lies on the right one goes there, once the picture; the right monitor
#   removed while the window is on it: on the left one; full screen (the first game's Alt+Enter) over the
#   right monitor alone, its monitor removed: over the left one, the picture whole in it; Alt+Enter: in a
#   window on the left one; iconified on the right one, removed meanwhile, shown again: on the left one;
#   under openbox maximised on the right one, removed meanwhile, restored: on the left one; the monitors
#   removed: the output whole again, the window twice the picture in the middle of the screen, sharp;
# - a panel's strut (a dock of 200 rows along the top): under openbox, which keeps the work area, the
#   window maximised, iconified or full screen as the panel comes, restored: once the picture under the
#   panel, in the middle of what is left; as the panel goes: twice, in the middle of the screen. Under twm
#   and none, which keep no work area, the panel coming while the window is iconified changes nothing;
# - the second game, which has no Alt+Enter, started full screen on the split screen: over the monitor at the
#   screen's corner (none is primary); the monitors removed: over the whole screen; the screen made
#   1024 x 768 and 1920 x 1080 again: over the whole screen each time.
# Full screen, the picture is looked at whole in the window, as it was in a window.
#   window_screen_states_check.sh TOLVAREN2 X11_PROBE NELOM WORLD2 WORLD2_DIR [MANAGER...]
# (by default openbox, twm and none)
set -u
source "$(dirname "$0")/window_place.sh"
begin_window_check "$@"
shift 5
first_title="$title"
second_title="^N.{1,2}lom$"
manager=""
panel_pid=""

# The two monitors' work areas (no manager here keeps a panel on them).
left="0 0 960 1080"
right="960 0 960 1080"

# start_game KIND MODE: the first or the second game started in MODE (window or fullscreen), once its first
# page shows; sets title and game.
start_game() {
    game="$work/$manager-$1-$2"
    xdotool mousemove 2 2
    if [ "$1" = first ]; then
        title="$first_title"
        start_first_game "$2" "$game" "$program" "$world"
        return
    fi
    title="$second_title"
    mkdir -p "$game"
    cp -R "$work/nelom-install/." "$game/"
    (cd "$game" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW="$2" \
        VELKGEN_DISC_DRIVES="$(cd "$world2_dir" && pwd)/disc" exec ./nelom -nosound -nofmv >"$game/out.txt" \
        2>"$game/err.txt") &
    game_pid=$!
    [ -n "$(wait_for_window "$title" "$game_pid")" ] || { echo "nelom: no window"; return 1; }
    for _ in {1..240}; do
        main_menu_shows && return 0
        sleep 0.5
    done
    echo "nelom: the main page does not show"
    return 1
}

# end_game WHAT: the game ended as the player's close would: with 0, no X error.
end_game() {
    kill "$game_pid"
    ended_with_zero "$1" "$game/err.txt"
}

window_id() { find_window "$title"; }

# Any window so named, shown or not.
any_window() { xdotool search --limit 1 --name "$title" 2>/dev/null; }

# iconify: the game's window iconified as a player would (the manager's icon), under none withdrawn by hand
# (the request to iconify asks no one there: the window stays as it is, which is checked first).
iconify() {
    local window
    window=$(window_id)
    [ -n "$window" ] || { echo "$manager: no window to iconify"; return 1; }
    xdotool windowminimize "$window"
    if [ "$manager" = none ]; then
        sleep 1
        [ -n "$(window_id)" ] || { echo "none: the request to iconify hid the window"; return 1; }
        xdotool windowunmap "$window"
    fi
    for _ in {1..100}; do
        [ -z "$(window_id)" ] && return 0
        sleep 0.2
    done
    echo "$manager: the window is not iconified"
    return 1
}

# deiconify: shown again, as from the manager's list (openbox) or by mapping it (twm's icon, none). Under
# none the keyboard's focus is given back too: without a manager SDL gives the window the focus as it shows
# it, to no other window, and an unmapped window's focus goes to none.
deiconify() {
    local window
    window=$(any_window)
    if [ "$manager" = openbox ]; then
        xdotool windowactivate "$window" 2>/dev/null
    else
        xdotool windowmap "$window"
    fi
    if [ "$manager" = none ]; then
        sleep 0.5
        xdotool windowfocus "$window"
    fi
}

# sharp W H WHAT: the window of W x H, the pointer off it, is its own nearest-neighbour enlargement of one
# pixel of each square of the 640 x 480 picture: each picture pixel a sharp square (within 10 s).
sharp() {
    for _ in {1..40}; do
        sleep 0.25
        shot_window "$(window_id)" "$work/sharp.png" -depth 8 2>/dev/null || continue
        convert "$work/sharp.png" -sample 640x480 -scale "$1x$2" "$work/squares.png" &&
            [ "$(compare -metric AE "$work/sharp.png" "$work/squares.png" null: 2>&1)" = 0 ] && return 0
    done
    echo "$3: the picture's pixels are not sharp squares"
    return 1
}

# alt_enter: Alt+Enter to the game's window, the pointer on it (twm gives the keyboard to the window under
# the pointer).
alt_enter() {
    local x y w h
    read -r x y w h < <(window_geometry "$(window_id)")
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    sleep 0.3
    xdotool key alt+Return
    sleep 0.5
    xdotool mousemove 2 2
}

# monitors_are COMMAND...: the monitors changed by the command (xrandr), and then as long as the game takes
# to see it, for a change the window is not to follow where it lies (the server tells no one of monitors set
# by hand, and the game looks about once a second). A change it follows is waited for by its place.
monitors_are() {
    "$@" >/dev/null || { echo "$* fails"; return 1; }
    sleep 2
}

# split: the screen split into two monitors (the one without the output first: the output's own monitor,
# the whole screen, stays until another takes the output); unsplit: the monitors removed, the output whole
# again. The window's place (or the game's start) tells when the game has seen it.
split() {
    xrandr --setmonitor right 960/254x1080/286+960+0 none >/dev/null &&
        xrandr --setmonitor left 960/254x1080/286+0+0 screen >/dev/null ||
        { echo "the screen does not split"; return 1; }
}
unsplit() {
    xrandr --delmonitor right >/dev/null 2>&1
    xrandr --delmonitor left >/dev/null 2>&1
}

# move_to X Y: the window's frame moved there, as a player drags it (the game does not place it again):
# waited for until the window lies still somewhere else than before, within 10 s.
move_to() {
    local window before now last=""
    window=$(window_id)
    before=$(window_geometry "$window")
    xdotool windowmove "$window" "$1" "$2"
    for _ in {1..50}; do
        sleep 0.2
        now=$(window_geometry "$window")
        [ "$now" != "$before" ] && [ "$now" = "$last" ] && return 0
        last="$now"
    done
    echo "$manager: the window moved to $1,$2 lies at ${now:-no place}"
    return 1
}

# work_area_is X Y W H: within 10 s the manager's work area is that (a panel's strut taken or let go); the
# game hears of it as it changes.
work_area_is() {
    for _ in {1..50}; do
        [ "$(work_area)" = "$*" ] && return 0
        sleep 0.2
    done
    echo "$manager: the work area is $(work_area), not $*"
    return 1
}

# panel_on, panel_off: a dock of 200 rows along the screen's top comes, goes.
panel_on() {
    coproc panel { exec "$probe" panel 200; }
    panel_pid=$panel_PID
    desktop_pids="$desktop_pids $panel_pid"
    local ready=""
    read -r -t 20 ready <&"${panel[0]}"
    [ "$ready" = ready ] || { echo "the panel did not show"; return 1; }
}
panel_off() {
    kill "$panel_pid"
    wait "$panel_pid" 2>/dev/null
    panel_pid=""
}

# iconified_across_changes WHAT: iconified across the screen made smaller, and across it made larger.
iconified_across_changes() {
    local m="$1"
    iconify || return 1
    screen_size 1024x768 || return 1
    sleep 1
    deiconify
    placed_by_rule "$m: iconified across the screen made 1024 x 768, shown again" 640 480 >/dev/null || return 1
    iconify || return 1
    screen_size 1920x1080 || return 1
    sleep 1
    deiconify
    placed_by_rule "$m: iconified across the screen made 1920 x 1080, shown again" 1280 960 >/dev/null || return 1
    xdotool mousemove 2 2
    sharp 1280 960 "$m: iconified across the screen made 1920 x 1080, shown again" || return 1
}

# monitors WHAT KIND: a monitor added and removed under the window in a window, full screen (the first game),
# iconified and maximised (openbox).
monitors() {
    local m="$1"
    # Its middle where the right monitor will be.
    move_to 600 40
    split || return 1
    placed_by_rule "$m: the screen split, the window on the right monitor" 640 480 $right >/dev/null || return 1
    xrandr --delmonitor right >/dev/null || { echo "the right monitor is not removed"; return 1; }
    placed_by_rule "$m: its monitor removed" 640 480 $left >/dev/null || return 1
    monitors_are xrandr --setmonitor right 960/254x1080/286+960+0 none
    placed_by_rule "$m: another monitor added" 640 480 $left >/dev/null || return 1
    if [ "$2" = first ]; then
        move_to 1200 200
        alt_enter
        fullscreen_over 960 0 960 1080 "$work/picture-$kind.png" "$m: over the right monitor" || return 1
        xrandr --delmonitor right >/dev/null || { echo "the right monitor is not removed"; return 1; }
        fullscreen_over 0 0 960 1080 "$work/picture-$kind.png" "$m: over the right monitor, removed" || return 1
        alt_enter
        placed_by_rule "$m: full screen across its monitor removed, then Alt+Enter" 640 480 $left >/dev/null ||
            return 1
        monitors_are xrandr --setmonitor right 960/254x1080/286+960+0 none
    fi
    move_to 1200 200
    iconify || return 1
    monitors_are xrandr --delmonitor right || return 1
    deiconify
    placed_by_rule "$m: iconified on the right monitor, removed meanwhile, shown again" 640 480 $left >/dev/null ||
        return 1
    if [ "$manager" = openbox ]; then
        monitors_are xrandr --setmonitor right 960/254x1080/286+960+0 none
        move_to 1200 200
        maximise "$m: on the right monitor" || return 1
        monitors_are xrandr --delmonitor right || return 1
        caption_double_click
        placed_by_rule "$m: maximised on the right monitor, removed meanwhile, restored" 640 480 $left >/dev/null ||
            return 1
    fi
    unsplit
    placed_by_rule "$m: the monitors removed" 1280 960 >/dev/null || return 1
    sharp 1280 960 "$m: the monitors removed" || return 1
}

# struts WHAT KIND: a panel's strut coming and going while the window is maximised, iconified or full
# screen (the first game).
struts() {
    local m="$1" under="0 200 1920 880"
    if [ "$manager" != openbox ]; then
        iconify || return 1
        panel_on || return 1
        sleep 2
        deiconify
        placed_by_rule "$m: iconified as a panel came (no work area kept), shown again" 1280 960 >/dev/null ||
            return 1
        panel_off
        return 0
    fi
    maximise "$m" || return 1
    panel_on || return 1
    work_area_is $under || return 1
    caption_double_click
    placed_by_rule "$m: maximised as a panel came, restored" 640 480 $under >/dev/null || return 1
    maximise "$m: under the panel" || return 1
    panel_off
    work_area_is 0 0 1920 1080 || return 1
    caption_double_click
    placed_by_rule "$m: maximised as the panel went, restored" 1280 960 >/dev/null || return 1
    iconify || return 1
    panel_on || return 1
    work_area_is $under || return 1
    deiconify
    placed_by_rule "$m: iconified as a panel came, shown again" 640 480 $under >/dev/null || return 1
    iconify || return 1
    panel_off
    work_area_is 0 0 1920 1080 || return 1
    deiconify
    placed_by_rule "$m: iconified as the panel went, shown again" 1280 960 >/dev/null || return 1
    [ "$2" = first ] || return 0
    alt_enter
    fullscreen_over 0 0 1920 1080 "$work/picture-$kind.png" "$m" || return 1
    panel_on || return 1
    work_area_is $under || return 1
    fullscreen_over 0 0 1920 1080 "$work/picture-$kind.png" "$m: as a panel came" || return 1
    alt_enter
    placed_by_rule "$m: full screen as a panel came, then Alt+Enter" 640 480 $under >/dev/null || return 1
    alt_enter
    fullscreen_over 0 0 1920 1080 "$work/picture-$kind.png" "$m: under the panel" || return 1
    panel_off
    work_area_is 0 0 1920 1080 || return 1
    alt_enter
    placed_by_rule "$m: full screen as the panel went, then Alt+Enter" 1280 960 >/dev/null || return 1
}

# members MANAGER KIND: every change of the screen in every state under the manager, for one game.
members() {
    local m="$1"
    kind="$2"
    start_game "$kind" window || return 1
    placed_by_rule "$m, the $kind game: at start" 1280 960 >/dev/null || return 1
    sleep 1
    picture_shot "$work/picture-$kind.png" || { echo "$m, the $kind game: no shot of the window"; return 1; }
    iconified_across_changes "$m, the $kind game" || return 1
    monitors "$m, the $kind game" "$kind" || return 1
    struts "$m, the $kind game" "$kind" || return 1
    end_game "$m, the $kind game" || return 1
}

# second_fullscreen MANAGER: the second game started full screen on the split screen covers the first
# monitor; the monitors removed, the whole screen.
second_fullscreen() {
    kind=second
    split || return 1
    start_game second fullscreen || return 1
    local what="$1, the second game full screen" picture="$work/picture-$kind.png"
    fullscreen_over 0 0 960 1080 "$picture" "$what, started on the split screen" || return 1
    unsplit
    fullscreen_over 0 0 1920 1080 "$picture" "$what: the monitors removed" || return 1
    screen_size 1024x768 || return 1
    fullscreen_over 0 0 1024 768 "$picture" "$what: the screen made 1024 x 768" || return 1
    screen_size 1920x1080 || return 1
    fullscreen_over 0 0 1920 1080 "$picture" "$what: the screen made 1920 x 1080 again" || return 1
    end_game "$1, the second game full screen" || return 1
}

# every_state MANAGER: both games' members under the manager.
every_state() {
    manager="$1"
    members "$1" first || return 1
    members "$1" second || return 1
    second_fullscreen "$1"
}

"$world2" install "$world2_dir" "$work/nelom-install" "$nelom" >/dev/null ||
    { echo "the second game's world does not install"; exit 1; }
[ $# -gt 0 ] || set -- openbox twm none
for m in "$@"; do
    on_own_desktop "$m" every_state "$m" || exit 1
done
echo "both games, under $*: iconified across the screen made smaller and larger, a" \
    "monitor added and removed under the window in a window, full screen, iconified and maximised, a panel's" \
    "strut coming and going while maximised, iconified and full screen: each time the largest whole" \
    "multiple of the picture that fits the work area of the window's monitor, in its middle, sharp"
