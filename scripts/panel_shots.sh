#!/usr/bin/env bash
# Screenshots of the kernel panel for the README, taken as a person sees it
# on a virtual X server: the text display in Debian's xterm at 120 x 30, the
# panel beside the page, and the window with the panel beside the scene.
#   bash scripts/panel_shots.sh [build folder]   writes docs/screen-panel-*.png
# TOVRA_PROGRAM picks another program, TOVRA_SHOT_NAME another name: the
# deadlock, as the README shows it, is
#   TOVRA_PROGRAM=tovra_ingenuo TOVRA_SHOT_NAME=screen-deadlock TOVRA_SPEED=50 \
#     TOVRA_SHOT_WAIT=20 bash scripts/panel_shots.sh
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$TOP/build}" && pwd)
PROG=$BUILD/app/${TOVRA_PROGRAM:-tovra_semaforos}
NAME=${TOVRA_SHOT_NAME:-screen-panel}
WAIT=${TOVRA_SHOT_WAIT:-12} # seconds of the demonstration before the picture is taken
source "$TOP/scripts/xvfb.sh"
xvfb_start 1600x1000x24

# window_of PID: the visible window of that process, once it is there.
window_of() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

# shot NAME ID PID: the window after WAIT seconds, paused with F5 so that the
# panel says so, as docs/NAME.png; then ESC.
shot() {
    sleep "$WAIT"
    xdotool windowfocus --sync "$2" key F5
    sleep 0.5
    import -window "$2" "$TOP/docs/$1.png"
    xdotool windowfocus --sync "$2" key Escape
    wait "$3"
    echo "docs/$1.png"
}

xterm -fa Monospace -fs 11 -geometry 120x30+0+0 -tn xterm-256color \
    -e env TOVRA_SCREEN=terminal "$PROG" -t &
term=$!
shot "$NAME-text" "$(window_of $term)" $term

(cd "$TOP/assets" && exec env TOVRA_SCREEN=window "$PROG") &
win=$!
shot "$NAME-window" "$(window_of $win)" $win
