#!/usr/bin/env bash
# Starts the built Standalone app on the X display in $DISPLAY (run-tests.sh starts Xvfb),
# clicks each of the editor's four tabs in turn, saves a screenshot of each as
# <build>/screenshots/tab-<n>.png (n = 1..4) and checks a few pixels of each: the front
# tab's colour where that tab is, and the lamps of the status strip. Fails on a wrong pixel.
# Usage: scripts/check-standalone-screenshots.sh [build folder]   (default: build)
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
app="$build/KelpoEditPlugin_artefacts/Release/Standalone/KelpoEditPlugin"
shots="$build/screenshots"
log="$shots/standalone.log"

editor_width=1024
editor_height=768
strip_height=16
lamp_width=16
front_tab="fff12d"
lamp_rest="027800"      # dark green: no activity
lamp_pending="d46a00"   # orange: a job waits (no output is open here)
deadline_seconds=60

fail() { echo "check-standalone-screenshots: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY (run-tests.sh starts Xvfb)"
[ -x "$app" ] || fail "no Standalone app at $app"
rm -rf "$shots"
mkdir -p "$shots"

# A home of its own: no window position, audio settings or plug-in settings from earlier
# runs, so the editor opens at its default size.
home="$(mktemp -d)"
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout --kill-after=10 600 "$app" >"$log" 2>&1 &
app_pid=$!

window="$(timeout 60 xdotool search --sync --onlyvisible --name '^KelpoEditPlugin$' | head -n 1)" \
    || fail "the Standalone app showed no window within 60 s; see $log"

# The window's outer geometry, once it has taken the editor's size; the editor fills its
# bottom, inside an even border.
deadline=$((SECONDS + deadline_seconds))
while :; do
    eval "$(timeout 10 xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" -ge "$editor_width" ] && [ "$HEIGHT" -ge "$editor_height" ]; then
        break
    fi
    [ "$SECONDS" -lt "$deadline" ] \
        || fail "the window is ${WIDTH} x ${HEIGHT}, smaller than the editor's ${editor_width} x ${editor_height}"
    sleep 0.2
done
border=$(( (WIDTH - editor_width) / 2 ))
left=$((X + border))
top_edge=$((Y + HEIGHT - border - editor_height))
echo "Standalone window $window at $X,$Y, ${WIDTH} x ${HEIGHT}; the editor at $left,$top_edge"

# A row of the tab bar a few pixels below its top edge: solid tab colour, above the names.
tab_row=$((top_edge + 4))
strip_centre=$((top_edge + editor_height - strip_height / 2))

screen="$shots/screen.pnm"
grab() { timeout 20 xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 >"$screen"; }

# The pixels of a screen row from x0, count long, as lowercase rrggbb, one a line.
row_colours() {
    local x0="$1" y="$2" count="$3"
    timeout 20 pamcut -left "$x0" -top "$y" -width "$count" -height 1 "$screen" \
        | pnmnoraw | tail -n +4 | tr -s ' \n' '\n\n' | grep -v '^$' \
        | awk '{ v[NR % 3] = $1 } NR % 3 == 0 { printf "%02x%02x%02x\n", v[1], v[2], v[0] }'
}

pixel() { row_colours "$1" "$2" 1; }

# Whether two colours are within 3 of each other in every channel.
close_to() {
    local a="$1" b="$2" i
    for i in 0 2 4; do
        local d=$(( 16#${a:$i:2} - 16#${b:$i:2} ))
        [ "${d#-}" -le 3 ] || return 1
    done
}

# The first and last editor x of the front tab's colour on the tab row, or nothing.
front_tab_span() {
    row_colours "$left" "$tab_row" "$editor_width" \
        | awk -v want="$front_tab" '$1 == want { if (first == "") first = NR - 1; last = NR - 1 }
                                    END { if (first != "") print first, last }'
}

# Clicks at an editor x on the tab row until the front tab starts at or beyond min_start.
select_tab_at() {
    local x="$1" min_start="$2" deadline=$((SECONDS + deadline_seconds))
    timeout 10 xdotool mousemove --sync "$((left + x))" "$tab_row" click 1
    while :; do
        grab
        span="$(front_tab_span)"
        if [ -n "$span" ] && [ "${span%% *}" -ge "$min_start" ] && [ "${span%% *}" -le "$x" ]; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

check_lamps() {
    local n="$1" k colour
    # Rightmost the pending lamp, then the four activity lamps, each lamp_width wide.
    colour="$(pixel $((left + editor_width - lamp_width / 2)) "$strip_centre")"
    close_to "$colour" "$lamp_rest" || close_to "$colour" "$lamp_pending" \
        || fail "tab $n: the pending lamp shows #$colour, neither #$lamp_rest nor #$lamp_pending"
    for k in 1 2 3 4; do
        colour="$(pixel $((left + editor_width - lamp_width * k - lamp_width / 2)) "$strip_centre")"
        close_to "$colour" "$lamp_rest" || fail "tab $n: activity lamp $k shows #$colour, not #$lamp_rest"
    done
}

previous_end=-1
for n in 1 2 3 4; do
    if [ "$n" -eq 1 ]; then
        click_x=6; min_start=0
    else
        # The next tab begins right of the front one.
        click_x=$((previous_end + 8)); min_start=$((previous_end - 8))
    fi
    select_tab_at "$click_x" "$min_start" \
        || fail "tab $n did not come to the front after a click at editor x $click_x (front tab: ${span:-none})"
    start="${span%% *}"; end="${span##* }"
    if [ "$n" -eq 1 ] && [ "$start" -gt 2 ]; then
        fail "the first tab's colour starts at editor x $start, not at the left edge"
    fi
    [ "$end" -gt "$start" ] && [ "$end" -gt "$previous_end" ] \
        || fail "tab $n: the front tab's colour spans $start..$end, not right of the previous tab"

    # The colour holds through the tab's depth too, halfway down its left part.
    colour="$(pixel $((left + start + 2)) $((top_edge + 12)))"
    [ "$colour" = "$front_tab" ] || fail "tab $n: #$colour under the front tab's top row, not #$front_tab"

    check_lamps "$n"
    timeout 20 pamcut -left "$left" -top "$top_edge" -width "$editor_width" -height "$editor_height" "$screen" \
        | pnmtopng >"$shots/tab-$n.png"
    echo "tab $n: front tab at editor x $start..$end, lamps as expected; $shots/tab-$n.png"
    previous_end="$end"
done

if [ "$previous_end" -ge "$editor_width" ]; then
    fail "the last tab reaches beyond the editor"
fi

rm -f "$screen"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone app stopped during the run; see $log"
echo "The Standalone screenshots of the four tabs are in $shots"
