#!/usr/bin/env bash
# The installed pair at work: both packages unpacked into a scratch root, the installed simserver started from
# there with its shipped configuration (on loopback, a free port, a temporary database), and the installed
# client, started through usr/bin/simtrader on this (virtual) X display, logs in to it by the keyboard.
#   package_login_test.sh DEB-FOLDER VERSION      (run under xvfb-run)
set -euo pipefail
debs=$1
version=$2
work=$(mktemp -d)
root="$work/root"
server_pid=
client_pid=
wm_pid=
cleanup() {
    for pid in $client_pid $server_pid $wm_pid; do
        kill "$pid" 2>/dev/null || true
    done
    # The viewer the client started, known by its path inside this scratch root.
    pkill -f "^$root/usr/libexec/simtrader/quoteview" 2>/dev/null || true
    wait 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')" >&2
    for log in server.log client.log; do
        [ -f "$work/$log" ] && { echo "--- $log" >&2; tail -n 40 "$work/$log" >&2; }
    done
    exit 1
}
# Polls until the command succeeds; the limit only keeps a broken run from hanging the test command.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.3
    done
    fail "gave up waiting for $what"
}

dpkg -x "$debs"/simtrader_"$version"_*.deb "$root"
dpkg -x "$debs"/simserver_"$version"_*.deb "$root"

# The service as the unit runs it, with the class-network options replaced for a test: loopback, a free port.
"$root/usr/bin/simserver" --config "$root/etc/simserver/simserver.conf" --db "$work/sim.db" \
    adduser demo demo123 >/dev/null
"$root/usr/bin/simserver" --config "$root/etc/simserver/simserver.conf" --db "$work/sim.db" \
    --listen 127.0.0.1:0 --clock always-open >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
wait_for "the service to listen" grep -qs '^simserver listening on ' "$work/server.out"
base=$(sed -n 's|^simserver listening on \(http://127\.0\.0\.1:[0-9]*\).*|\1|p' "$work/server.out")
[ -n "$base" ] || fail "no address in: $(cat "$work/server.out")"

# It serves the chart library installed beside it, not one from a source tree.
python3 - "$base/static/echarts.min.js" "$root/usr/share/simtrader/web/node_modules/echarts/dist/echarts.min.js" <<'PY' ||
import sys, urllib.request
served = urllib.request.urlopen(sys.argv[1], timeout=30).read()
sys.exit(0 if served == open(sys.argv[2], 'rb').read() else 1)
PY
    fail "the served chart library is not the installed one"

# The client's configuration beside the installed program points it at this service.
cat >"$root/usr/libexec/simtrader/simtrader.conf" <<CONF
[service]
address=$base/webservice/service.asmx
[pages]
quotes=$base/quote/
quoteView=$base/quote/
CONF

# Installed, the program folder is not the user's to write: the client and its viewer must keep what they
# write elsewhere. Root writes anywhere, so as root the client runs as nobody.
chmod -R a-w "$root/usr"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
touch "$work/client.log"
as_user=()
if [ "$(id -u)" = 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1 # the viewer's web engine refuses to start as root with it on
    if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
        chmod 755 "$work"
        # nobody reaches the display with a copy of the cookie.
        xauth -f "${XAUTHORITY:-$HOME/.Xauthority}" extract "$work/xauthority" "$DISPLAY"
        export XAUTHORITY="$work/xauthority"
        chown -R nobody "$work/home" "$work/runtime" "$work/client.log" "$work/xauthority"
    fi
fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
unset DBUS_SESSION_BUS_ADDRESS
# A window manager gives the login window the keyboard focus, as a desktop does.
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
fi

cd "$work"
"${as_user[@]}" "$root/usr/bin/simtrader" >>"$work/client.log" 2>&1 &
client_pid=$!
window_named() {
    kill -0 "$client_pid" 2>/dev/null || fail "the client ended"
    xdotool search --name "$1" 2>/dev/null | grep -q .
}
wait_for "the login window" window_named '登陆'
login=$(xdotool search --name '登陆' | head -1)
# The window fetches the server list right after it appears; keys typed before that is done may be lost.
wait_for "the login window's server list" grep -qs ' getServerList 200 ' "$work/server.log"
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$login" ]; }
wait_for "the login window to take the keyboard" focused
xdotool type --delay 30 demo
xdotool key Tab
xdotool type --delay 30 demo123
xdotool key Return
# The main window's title carries the support line only once the service accepted the login.
wait_for "the main window after logging in" window_named '客服热线'
grep -q 'Login' "$work/server.log" || fail "the service logged no login request"
# The viewer the main window starts prepared its folders in the user's data folder (root could still write
# into the program folder).
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
    wait_for "the viewer's offline page" test -s "$work/home/.local/share/quoteview/plugins/offline.html"
fi
echo "package login: the installed client logged in to the installed service at $base"
