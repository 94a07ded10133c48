# Sourced by the screenshot scripts. xvfb_start SCREEN: a virtual X server of
# that size (1600x1000x24, say) on a display number it chooses itself, so that
# two runs side by side, or a server left over, never meet; DISPLAY is set
# once it takes clients, and the server ends with the script.
xvfb_start() {
    local ready
    ready=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    XVFB=$!
    trap 'kill $XVFB 2>/dev/null' EXIT
    # The server writes its number on descriptor 3 once it listens.
    for _ in $(seq 100); do
        [ -s "$ready" ] && break
        kill -0 "$XVFB" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$ready" ]; then
        rm -f "$ready"
        echo "Xvfb no arrancó." >&2
        return 1
    fi
    export DISPLAY=:$(head -1 "$ready")
    rm -f "$ready"
}
