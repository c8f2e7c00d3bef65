# Sourced by the checks of the games' screens under Xvfb (after xvfb.sh).

# wait_for_line FILE PATTERN PID ERRORS: waits up to 60 s for a line matching PATTERN in FILE; fails when
# the program PID ends first (showing ERRORS) or the time runs out.
wait_for_line() {
    local file="$1" pattern="$2" pid="$3" errors="$4"
    for _ in $(seq 600); do
        grep -q "$pattern" "$file" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early"; tail -20 "$errors"; return 1; }
        sleep 0.1
    done
    echo "no \"$pattern\" in $file"
    return 1
}

# find_window NAME: the shown window whose name matches; nothing when there is none.
find_window() {
    local candidate
    for candidate in $(xdotool search --name "$1" 2>/dev/null); do
        if xwininfo -id "$candidate" 2>/dev/null | grep -q "IsViewable"; then
            echo "$candidate"
            return
        fi
    done
}

# wait_for_window NAME PID: the shown window whose name matches, once there is one (up to 2 minutes); nothing
# when the program PID ends first or the time runs out.
wait_for_window() {
    local window=""
    for _ in $(seq 1200); do
        window=$(find_window "$1")
        [ -n "$window" ] && break
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    echo "$window"
}

# window_geometry WINDOW: "x y width height" of the window on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# fit_picture WIDTH HEIGHT: "x y width height" of a 640 x 480 picture as large as fits in the area,
# centred.
fit_picture() {
    local width="$1" height="$2" w h
    if [ $((width * 480)) -gt $((height * 640)) ]; then
        w=$(((height * 640 + 240) / 480)); h=$height
    else
        w=$width; h=$(((width * 480 + 320) / 640))
    fi
    echo $(((width - w) / 2)) $(((height - h) / 2)) "$w" "$h"
}

# mean_level IMAGE [CROP]: the mean grey level of the image (or of its CROP, "WxH+X+Y"), 0 to 1.
mean_level() {
    if [ -n "${2:-}" ]; then
        "$convert" "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:
    else
        "$convert" "$1" -colorspace Gray -format "%[fx:mean]" info:
    fi
}

# wait_for_picture TITLE REFERENCE SHOT PID: waits until the window named TITLE shows the 640 x 480
# picture REFERENCE (a root-mean-square difference below 12 %: what is drawn over a screen's background
# stays well below, another screen well above), taking screenshots of the screen to SHOT; prints the
# window then. Fails when the program PID ends first or after two minutes. The game may make its window
# anew as it starts, so the window is looked up each time.
wait_for_picture() {
    local title="$1" reference="$2" shot="$3" pid="$4" window x y w h px py pw ph difference
    for _ in $(seq 240); do
        kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; return 1; }
        window=$(find_window "$title")
        if [ -n "$window" ] && read -r x y w h < <(window_geometry "$window" 2>/dev/null) && [ -n "$h" ] &&
            import -window root "$shot" 2>/dev/null; then
            read -r px py pw ph < <(fit_picture "$w" "$h")
            difference=$("$convert" "$shot" -crop "${pw}x${ph}+$((x + px))+$((y + py))" +repage -resize '640x480!' \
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
# black around it. The picture itself, scaled back to 640 x 480, goes to SHOT's name with "-picture".
check_screen() {
    local mode="$1" window="$2" width="$3" height="$4" shot="$5"
    local x y w h px py pw ph
    read -r x y w h < <(window_geometry "$window")
    if [ "$w" != "$width" ] || [ "$h" != "$height" ]; then
        echo "$mode: the window is ${w}x${h}+$x+$y, not ${width}x${height}"; return 1
    fi
    read -r px py pw ph < <(fit_picture "$w" "$h")
    # Taken again until the picture shows something (the first frames may still be black).
    local tries
    for tries in $(seq 120); do
        import -window root "$shot" 2>/dev/null || { echo "$mode: no screenshot"; return 1; }
        awk -v m="$(mean_level "$shot" "${pw}x${ph}+$((x + px))+$((y + py))")" 'BEGIN { exit !(m > 0.05) }' &&
            break
        [ "$tries" = 120 ] && { echo "$mode: the picture stays black"; return 1; }
        sleep 0.5
    done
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

# start_first_game MODE FOLDER PROGRAM WORLD: starts the first game on a copy of the world's install in
# FOLDER/play, its settings in FOLDER/config, in MODE ("fullscreen" by the game's default, or "window"),
# its output in FOLDER; sets game_pid. Returns once the player page shows, after the intros.
start_first_game() {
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
    wait_for_line "$game/play/tolvaren2.log" "intro02.apc" "$game_pid" "$game/err.txt"
}

# stop_game PID: ends the program, leaving the display up for the next.
stop_game() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}
