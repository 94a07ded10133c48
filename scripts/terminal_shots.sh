#!/usr/bin/env bash
# Screenshots of the picture display in a terminal for the README, taken as
# a person sees it: Debian's xterm at 80 x 25 on a virtual X server, once in
# chafa's symbols (24-bit colour) and once as a VT340 over sixel.
#   bash scripts/terminal_shots.sh [build folder]   writes docs/screen-terminal-*.png
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$TOP/build}
PROG=$BUILD/app/tovra_semaforos
WAIT=${TOVRA_SHOT_WAIT:-12} # seconds of the demonstration before the picture is taken
source "$TOP/scripts/xvfb.sh"
xvfb_start 1024x768x24

# shot NAME TERM_PICTURE: the xterm window after WAIT seconds, as docs/NAME.png.
shot() {
    local title=tovra-shot-$1
    xterm -T "$title" -ti vt340 -xrm 'XTerm*decTerminalID: vt340' \
        -xrm 'XTerm*numColorRegisters: 256' -fa Monospace -fs 11 -geometry 80x25+0+0 \
        -tn xterm-256color -e env COLORTERM=truecolor TOVRA_SCREEN=terminal \
        TOVRA_TERM_PICTURE="$2" "$PROG" &
    local term=$! id=""
    for _ in $(seq 100); do
        id=$(xdotool search --name "^$title\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    sleep "$WAIT"
    import -window "$id" "$TOP/docs/$1.png"
    xdotool windowfocus --sync "$id" key Escape
    wait $term
    echo "docs/$1.png"
}
shot screen-terminal-symbols symbols
shot screen-terminal-sixel sixel
