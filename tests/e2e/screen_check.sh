# Sourced by the checks of the games' screens under Xvfb (after xvfb.sh).

# wait_for_line FILE PATTERN PID ERRORS: waits up to 60 s for a line matching PATTERN in FILE; fails when
# the program PID ends first (showing ERRORS) or the time runs out.
wait_for_line() {
    local file="$1" pattern="$2" pid="$3" errors="$4"
    for _ in {1..600}; do
        grep -q "$pattern" "$file" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early"; tail -20 "$errors"; return 1; }
        sleep 0.1
    done
    echo "no \"$pattern\" in $file"
    return 1
}

# close_until_ended TITLE PID CLOSE: asks every window named TITLE to close with the program CLOSE (the
# close button's request), again each second until the program PID ends (up to two minutes: a game may
# make its window anew as it starts). Fails when it still runs then.
close_until_ended() {
    local window tries
    for tries in {1..600}; do
        kill -0 "$2" 2>/dev/null || return 0
        if [ $((tries % 5)) = 1 ]; then
            for window in $(xdotool search --name "$1" 2>/dev/null); do
                "$3" "$window" 2>/dev/null
            done
        fi
        sleep 0.2
    done
    ! kill -0 "$2" 2>/dev/null
}

# window_geometry WINDOW: "x y width height" of the window on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The helpers below print their numbers on a line; given the name of an array as their last word, they set
# it to them instead, without a process of their own (a check that looks many times a second pays for each
# process: a few milliseconds on a busy machine).

# fit_picture WIDTH HEIGHT [ARRAY]: "x y width height" of a 640 x 480 picture as large as fits in the area,
# centred.
fit_picture() {
    local width="$1" height="$2" w h
    if [ $((width * 480)) -gt $((height * 640)) ]; then
        w=$(((height * 640 + 240) / 480)); h=$height
    else
        w=$width; h=$(((width * 480 + 320) / 640))
    fi
    set_or_say "${3:-}" $(((width - w) / 2)) $(((height - h) / 2)) "$w" "$h"
}

# set_or_say ARRAY NUMBER...: the array ARRAY set to the numbers, or the numbers printed when ARRAY is "".
set_or_say() {
    if [ -n "$1" ]; then
        local -n numbers="$1"
        numbers=("${@:2}")
    else
        echo "${@:2}"
    fi
}

# picture_place TITLE [ARRAY]: "x y width height" on the screen of the 640 x 480 picture in the shown window
# named TITLE, as the window lies at that moment: a game may make its window anew after the first one has
# shown, so it is looked up each time, by the probe ($probe) in one short process. Fails when no such window
# shows.
picture_place() {
    local x y w h fitted
    read -r x y w h < <("$probe" window "$1" 2>/dev/null)
    [ -n "${h:-}" ] || return 1
    fit_picture "$w" "$h" fitted
    set_or_say "${2:-}" $((x + fitted[0])) $((y + fitted[1])) "${fitted[2]}" "${fitted[3]}"
}

# placed_point PX PY PW PH X Y [ARRAY]: the screen point of the middle of the picture's pixel (X, Y), the
# picture lying at "PX PY PW PH" on the screen.
placed_point() {
    set_or_say "${7:-}" $(($1 + ($5 * $3 + $3 / 2) / 640)) $(($2 + ($6 * $4 + $4 / 2) / 480))
}

# picture_point TITLE X Y: the screen point of the middle of the picture's pixel (X, Y) in the window named
# TITLE; fails when no such window shows.
picture_point() {
    local place
    picture_place "$1" place || return 1
    placed_point "${place[@]}" "$2" "$3"
}

# mean_level IMAGE [CROP]: the mean grey level of the image (or of its CROP, "WxH+X+Y"), 0 to 1.
mean_level() {
    if [ -n "${2:-}" ]; then
        "$convert" "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:
    else
        "$convert" "$1" -colorspace Gray -format "%[fx:mean]" info:
    fi
}

# wait_for_picture TITLE REFERENCE PID: waits until the window named TITLE shows the 640 x 480 picture
# REFERENCE (a root-mean-square difference below 12 %: what is drawn over a screen's background stays
# well below, another screen well above); prints the window then. Fails when the program PID ends first or
# after two minutes. The game may make its window anew as it starts, so the window is looked up each time.
wait_for_picture() {
    local title="$1" reference="$2" pid="$3" window x y w h px py pw ph difference=""
    for _ in {1..240}; do
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; return 1; }
        window=$(find_window "$title")
        if [ -n "$window" ] && read -r x y w h < <(window_geometry "$window" 2>/dev/null) && [ -n "$h" ]; then
            read -r px py pw ph < <(fit_picture "$w" "$h")
            # Taken, cut out and scaled in one process.
            difference=$(import -window root -crop "${pw}x${ph}+$((x + px))+$((y + py))" +repage -resize '640x480!' -depth 8 \
                png:- 2>/dev/null | "$compare" -metric RMSE - "$reference" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
            if awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.12) }'; then
                echo "$window"
                return 0
            fi
        fi
        sleep 0.5
    done
    echo "the picture $reference did not show (last difference $difference)" >&2
    return 1
}

# check_screen MODE WINDOW WIDTH HEIGHT SHOT: the window has the size WIDTH x HEIGHT (placed at the
# screen's corner when that is the screen's size); the screenshot SHOT shows the picture fitted into it,
# black around it. The picture itself, scaled back to 640 x 480, goes to SHOT's name with "-picture". The
# wait for the picture looks at the screen with the probe ($probe); the screenshot is taken once it shows.
check_screen() {
    local mode="$1" window="$2" width="$3" height="$4" shot="$5"
    local x y w h px py pw ph
    # Looked at again until the window has its size and the picture shows something (a window may take
    # its full-screen size a moment after it shows, and the first frames may still be black).
    local tries
    for tries in {1..120}; do
        read -r x y w h < <(window_geometry "$window")
        if [ "$w" = "$width" ] && [ "$h" = "$height" ]; then
            read -r px py pw ph < <(fit_picture "$w" "$h")
            awk -v m="$("$probe" mean $((x + px)) $((y + py)) "$pw" "$ph")" 'BEGIN { exit !(m > 0.05) }' &&
                break
            [ "$tries" = 120 ] && { echo "$mode: the picture stays black"; return 1; }
        else
            [ "$tries" = 120 ] && { echo "$mode: the window is ${w}x${h}+$x+$y, not ${width}x${height}"; return 1; }
        fi
        sleep 0.5
    done
    import -window root "$shot" 2>/dev/null || { echo "$mode: no screenshot"; return 1; }
    [ -n "${keep:-}" ] && cp "$shot" "$keep/"
    # The borders, where there are any, are black.
    local border
    if [ "$px" -gt 0 ]; then
        for border in "${px}x${h}+$x+$y" "$((w - px - pw))x${h}+$((x + px + pw))+$y"; do
            [ "$(mean_level "$shot" "$border")" = 0 ] || { echo "$mode: border $border not black"; return 1; }
        done
    fi
    if [ "$py" -gt 0 ]; then
        for border in "${w}x${py}+$x+$y" "${w}x$((h - py - ph))+$x+$((y + py + ph))"; do
            [ "$(mean_level "$shot" "$border")" = 0 ] || { echo "$mode: border $border not black"; return 1; }
        done
    fi
    "$convert" "$shot" -crop "${pw}x${ph}+$((x + px))+$((y + py))" +repage -resize '640x480!' \
        "${shot%.png}-picture.png" || return 1
    [ -n "${keep:-}" ] && cp "${shot%.png}-picture.png" "$keep/"
    return 0
}

# same_picture A B: the two pictures show the same (a root-mean-square difference below 4 %), so the
# picture was seen whole in both.
same_picture() {
    local difference
    difference=$("$compare" -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
    awk -v d="$difference" 'BEGIN { exit !(d < 0.04) }' || { echo "the pictures differ by $difference"; return 1; }
}

# box_of TITLE R G B X0 Y0 X1 Y1: "left top right bottom" in picture pixels of the pixels of the colour
# (within 24 a channel) in the area X0..X1 x Y0..Y1 of the picture that the screen shows now in the window
# named TITLE; nothing when there are none. Read by the probe ($probe), one short process a look.
box_of() {
    local place answer
    picture_place "$1" place || return 1
    answer=$("$probe" $(box_query "${place[*]}" "${@:2}")) || return 1
    [ "$answer" = none ] || echo "$answer"
}

# box_query PLACE R G B X0 Y0 X1 Y1: the probe's query for box_of, the picture lying at PLACE
# ("x y width height") on the screen.
box_query() {
    local place from to
    read -ra place <<<"$1"
    placed_point "${place[@]}" "$5" "$6" from
    placed_point "${place[@]}" "$7" "$8" to
    echo box "$2" "$3" "$4" "${from[0]}" "${from[1]}" $((to[0] - from[0])) $((to[1] - from[1])) "${place[@]}"
}

# picture_digest TITLE X0 Y0 X1 Y1: a digest of the screen from the middle of the picture's pixel (X0, Y0)
# to that of (X1, Y1) in the window named TITLE, equal for equal areas; fails when no such window shows.
picture_digest() {
    local place from to
    picture_place "$1" place || return 1
    placed_point "${place[@]}" "$2" "$3" from
    placed_point "${place[@]}" "$4" "$5" to
    "$probe" sum "${from[0]}" "${from[1]}" $((to[0] - from[0])) $((to[1] - from[1]))
}

# wait_for_player_page PID: waits until the first game's window shows its player page (the first player's
# plate and the exit button drawn where the sample world puts them), both seen on one look at the screen.
# Fails when the program PID ends first or after two minutes.
wait_for_player_page() {
    local place answers deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$1" 2>/dev/null || { echo "the game ended early"; return 1; }
        if picture_place "^Tolvaren 2$" place &&
            answers=$("$probe" $(box_query "${place[*]}" 160 60 60 240 100 320 200) \
                $(box_query "${place[*]}" 150 50 50 480 360 640 480)) &&
            ! grep -q none <<<"$answers"; then
            return 0
        fi
        sleep 0.5
    done
    echo "the player page did not show"
    return 1
}

# launch_first_game MODE FOLDER PROGRAM WORLD: starts the first game on a copy of the world's install in
# FOLDER/play, its settings in FOLDER/config, in MODE ("fullscreen" by the game's default, or "window"),
# its output in FOLDER; sets game_pid.
launch_first_game() {
    local mode="$1" game="$2" program="$3" world="$4"
    mkdir -p "$game/play" "$game/config"
    cp -R "$world/install/." "$game/play/"
    if [ "$mode" = window ]; then
        (cd "$game/play" && XDG_CONFIG_HOME="$game/config" VELKGEN_WINDOW=window \
            exec "$program" >"$game/out.txt" 2>"$game/err.txt") &
    else
        (cd "$game/play" && XDG_CONFIG_HOME="$game/config" exec "$program" >"$game/out.txt" 2>"$game/err.txt") &
    fi
    game_pid=$!
}

# start_first_game MODE FOLDER PROGRAM WORLD: launch_first_game, and returns once the player page shows,
# after the intros; fails when it does not.
start_first_game() {
    local game="$2"
    launch_first_game "$@"
    wait_for_line "$game/play/tolvaren2.log" "intro02.apc" "$game_pid" "$game/err.txt" || return 1
    wait_for_player_page "$game_pid" || { tail -20 "$game/err.txt"; return 1; }
}

# ended_with_zero NAME ERRORS: the game ($game_pid) ends within 30 s with 0 and no X error on its stderr
# (the file ERRORS).
ended_with_zero() {
    local status
    for _ in {1..300}; do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && { echo "$1: the game goes on"; return 1; }
    wait "$game_pid"
    status=$?
    game_pid=""
    [ "$status" = 0 ] || { echo "$1: exit status $status"; tail -20 "$2"; return 1; }
    ! grep -qi "X Error\|XIO\|BadWindow" "$2" || { echo "$1: an X error"; cat "$2"; return 1; }
}

# ended_with_settings MODE [ERRORS SETTINGS]: the first game ($game_pid) ends within 30 s with 0, its
# settings written, and no X error on stderr; ERRORS and SETTINGS are its stderr and settings files, by
# default those of start_first_game in $work/MODE.
ended_with_settings() {
    local errors="${2:-$work/$1/err.txt}" settings="${3:-$work/$1/play/tolvar2.cfg}"
    ended_with_zero "$1" "$errors" || return 1
    [ "$(stat -c %s "$settings" 2>/dev/null)" = 35 ] || { echo "$1: no settings written"; return 1; }
}

# stop_game PID: ends the program, leaving the display up for the next.
stop_game() {
    kill "$1" 2>/dev/null || return 0
    for _ in {1..50}; do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

# arrow_seen X Y [LEFT TOP RIGHT BOTTOM]: one look: the first game's arrow is drawn with its tip within 2
# picture pixels of the point; its white inside starts one pixel right and two down from its tip. The white
# is looked for from LEFT TOP to RIGHT BOTTOM picture pixels from the point (by default -20 -20 40 40; less
# where the page's white words lie near). Sets arrow_box to where the white lies.
arrow_seen() {
    local x="$1" y="$2" l t
    local left="${3:--20}" top="${4:--20}" right="${5:-40}" bottom="${6:-40}"
    arrow_box=$(box_of "^Tolvaren 2$" 255 255 255 $((x + left)) $((y + top)) $((x + right)) $((y + bottom)))
    [ -n "$arrow_box" ] || return 1
    read -r l t _ _ <<<"$arrow_box"
    l=$((l - 1 - x)); t=$((t - 2 - y))
    [ "${l#-}" -le 2 ] && [ "${t#-}" -le 2 ]
}

# arrow_at X Y [LEFT TOP RIGHT BOTTOM]: waits (up to a minute) until arrow_seen.
arrow_at() {
    local deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        arrow_seen "$@" && return 0
        sleep 0.1
    done
    echo "the arrow is not drawn at ($1, $2): its inside is at ${arrow_box:-nowhere}"
    return 1
}

# arrow_at_pointer [LEFT TOP RIGHT BOTTOM]: waits (up to a minute) until arrow_seen at the picture point
# under the server's pointer. The point is taken again at each look: a window made anew, or taken into its
# manager's frame, lies for a moment where it will not stay.
arrow_at_pointer() {
    local X Y SCREEN WINDOW px py pw ph x="?" y="?" deadline=$((SECONDS + 60))
    arrow_box=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        eval "$(xdotool getmouselocation --shell)"
        if read -r px py pw ph < <(picture_place "^Tolvaren 2$"); then
            x=$(((X - px) * 640 / pw)); y=$(((Y - py) * 480 / ph))
            arrow_seen "$x" "$y" "$@" && return 0
        fi
        sleep 0.1
    done
    echo "the arrow is not drawn at the pointer, last seen at ($x, $y) of the picture: its inside is at" \
        "${arrow_box:-nowhere}"
    return 1
}

# no_arrow_near X Y WHAT: within 10 s no white of the first game's arrow is drawn from X-10,Y-20 to X+40,
# Y+40 of the picture (the arrow's tip left at the picture's edge, where the pointer left it).
no_arrow_near() {
    local box=""
    for _ in {1..100}; do
        if box=$(box_of "^Tolvaren 2$" 255 255 255 $(($1 > 10 ? $1 - 10 : 0)) $(($2 - 20)) $(($1 + 40)) \
            $(($2 + 40))); then
            [ -z "$box" ] && return 0
        fi
        sleep 0.1
    done
    echo "$3: the game's arrow is still drawn at $box of the picture"
    return 1
}

# point_at X Y: the pointer to the first game's picture point, by an absolute move.
point_at() {
    local sx sy
    read -r sx sy < <(picture_point "^Tolvaren 2$" "$1" "$2") || { echo "no window to point in"; return 1; }
    xdotool mousemove "$sx" "$sy"
}

# click_drawn NAME R G B X0 Y0 X1 Y1: a click at the middle of where the first game's control of the colour
# is drawn in the area, found on a fresh look at the screen.
click_drawn() {
    local name="$1" box l t r b
    shift
    box=$(box_of "^Tolvaren 2$" "$@")
    [ -n "$box" ] || { echo "$name is not drawn"; return 1; }
    read -r l t r b <<<"$box"
    point_at $(((l + r) / 2)) $(((t + b) / 2))
    xdotool click 1
}

# options_shown: the first game's options page shows, its RESOLUTION button drawn.
options_shown() {
    [ -n "$(box_of "^Tolvaren 2$" 74 88 131 390 190 470 220)" ]
}

# screen_switches FOLDER: how many times the first game started in FOLDER has changed its screen's size (the
# lines its log writes for it).
screen_switches() {
    grep -c "TolDisplay_SetNewScreenSize() : " "$1/play/tolvaren2.log" 2>/dev/null
}

# new_game WHAT FOLDER: from the first game's player page (the game started by start_first_game in FOLDER),
# the first player clicked where he is drawn starts a new game: returns once its first view is entered.
new_game() {
    click_drawn "$1: the first player" 160 60 60 240 100 320 200 || return 1
    wait_for_line "$2/play/tolvaren2.log" "^------- Warp tv0001.hnm" "$game_pid" "$2/err.txt" ||
        { echo "$1: the click on the first player started no game"; return 1; }
}

# options_from_view WHAT FOLDER: Escape opens the first game's main menu once the view is there (pressed
# again until the menu says it started), and its tool box the options.
options_from_view() {
    local tries
    for tries in {1..300}; do
        grep -q "^TolMenu_start()" "$2/play/tolvaren2.log" && break
        [ $((tries % 10)) = 1 ] && xdotool key Escape
        sleep 0.2
    done
    for _ in {1..60}; do
        point_at 550 80 && xdotool click 1
        for _ in 1 2 3 4 5; do
            sleep 0.2
            options_shown && return 0
        done
    done
    echo "$1: the options page did not show"
    return 1
}

# open_options WHAT FOLDER: new_game, then options_from_view.
open_options() {
    new_game "$@" && options_from_view "$@"
}

# box_window TITLE: the ID of the shown box window (a dialog) of that title (a regular expression): the
# game's own window may have the same; nothing while there is none.
box_window() {
    local window
    for window in $(xwininfo -root -tree 2>/dev/null | sed -nE "s/^ *(0x[0-9a-f]+) \"$1\": .*/\1/p"); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_DIALOG" &&
            { echo "$window"; return; }
    done
}

# main_menu_shows: the second game's window shows its main page (its light panel).
main_menu_shows() {
    local place point r g b
    picture_place "^N.{1,2}lom$" place || return 1
    placed_point "${place[@]}" 460 300 point
    read -r r g b < <("$probe" pixel "${point[@]}") || return 1
    [ "$r" -gt 200 ] && [ "$r" -lt 228 ] && [ "$g" -gt 185 ] && [ "$g" -lt 206 ] && [ "$b" -gt 135 ] && [ "$b" -lt 165 ]
}
