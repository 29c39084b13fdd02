#!/usr/bin/env bash
# The two packages unpacked into a scratch root: their control data, the files each carries and where, and
# the desktop entry and AppStream metadata as the validators see them.
#   package_contents_test.sh DEB-FOLDER VERSION
set -euo pipefail
debs=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

client=$(ls "$debs"/simtrader_"$version"_*.deb)
server=$(ls "$debs"/simserver_"$version"_*.deb)
root="$work/root"
dpkg -x "$client" "$root"
dpkg -x "$server" "$root"

# Control data: the client depends on the Qt and WebEngine it links and the engine's helper process; the
# service pulls in no window system at all.
client_depends=$(dpkg-deb -f "$client" Depends)
for package in libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin libcurl4; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$client_depends" || fail "simtrader does not depend on $package: $client_depends"
done
server_depends=$(dpkg-deb -f "$server" Depends)
grep -q libqt6core6 <<<"$server_depends" || fail "simserver does not depend on libqt6core6: $server_depends"
for package in libqt6widgets6 libqt6gui6 libqt6webengine; do
    ! grep -q "$package" <<<"$server_depends" || fail "simserver depends on $package: $server_depends"
done
[ "$(dpkg-deb -f "$client" Package)" = simtrader ] || fail "client package name"
[ "$(dpkg-deb -f "$server" Package)" = simserver ] || fail "server package name"

# The service's configuration is a conffile (kept over upgrades); the maintainer scripts are executable shell.
dpkg-deb -e "$server" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/simserver/simserver.conf ] || fail "conffiles: $(cat "$work/control/conffiles")"
for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "$script is not executable"
    sh -n "$work/control/$script" || fail "$script is not valid shell"
done
grep -q 'useradd --system' "$work/control/postinst" || fail "postinst makes no system user"

# Where each file lands.
for file in usr/libexec/simtrader/simtrader usr/libexec/simtrader/quoteview usr/bin/simserver usr/bin/simtrader-call; do
    [ -x "$root/$file" ] || fail "$file missing or not executable"
done
[ "$(readlink -f "$root/usr/bin/simtrader")" = "$(readlink -f "$root/usr/libexec/simtrader/simtrader")" ] ||
    fail "usr/bin/simtrader does not lead to the program folder: $(readlink "$root/usr/bin/simtrader")"
cmp -s "$root/usr/share/simtrader/data/stocks.csv" "$(dirname "$0")/../../data/stocks.csv" || fail "stocks.csv differs"
[ -s "$root/usr/share/simtrader/web/node_modules/echarts/dist/echarts.min.js" ] || fail "chart library missing"
[ -f "$root/usr/share/simtrader/web/node_modules/echarts/LICENSE" ] || fail "chart library licence missing"
unit="$root/usr/lib/systemd/system/simserver.service"
grep -qx 'ExecStart=/usr/bin/simserver --config /etc/simserver/simserver.conf' "$unit" || fail "unit ExecStart"
grep -qx 'User=simserver' "$unit" || fail "unit user"
grep -qx 'StateDirectory=simserver' "$unit" || fail "unit state folder"
conf="$root/etc/simserver/simserver.conf"
grep -qx 'db=/var/lib/simserver/simserver.db' "$conf" || fail "the configuration's database is not under /var/lib"
for key in listen clock public-base server; do
    grep -Eq "^#?$key=" "$conf" || fail "the configuration does not show $key"
done
# The shipped file is one the installed service reads (its adduser takes the database from it).
out=$("$root/usr/bin/simserver" --config "$conf" --db "$work/check.db" adduser alice secret1 2>&1) ||
    fail "the installed simserver refuses the shipped configuration: $out"

# The icon in every hicolor size, each PNG of its size, and the scalable one.
for size in 16 22 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/simtrader.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$png")"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/simtrader.svg" ] || fail "scalable icon missing"

# The desktop entry and the AppStream metadata, as the validators see them, and pointing at each other.
desktop="$root/usr/share/applications/com.brightfen.simtrader.desktop"
metainfo="$root/usr/share/metainfo/com.brightfen.simtrader.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -qx 'Name=明沼模拟炒股' "$desktop" || fail "desktop entry name"
grep -qx 'Exec=simtrader' "$desktop" || fail "desktop entry Exec"
grep -qx 'Icon=simtrader' "$desktop" || fail "desktop entry Icon"
grep -q '<launchable type="desktop-id">com.brightfen.simtrader.desktop</launchable>' "$metainfo" ||
    fail "metainfo launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "package contents: all checks passed"
