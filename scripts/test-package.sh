#!/usr/bin/env bash
# Builds the Debian package from the default preset's build tree and tests it as a listener meets
# it: lintian, the desktop entry and the AppStream metadata; then, with apt on this machine, an
# install over an older build of itself (the listener's profile stays), the installed program
# started on a virtual display, and a purge that leaves nothing behind but the listener's data.
# Installs into this system: run it as root, on a machine where that is wanted (CI's).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "$0 installs the package into this system: run it as root" >&2; exit 2; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }

echo "== The package"
rm -rf build/default/packages
cmake --preset default >/dev/null
# What the package holds, then CPack: the same as `--target package`, without building the tests.
cmake --build --preset default -j2 --target velmora-radio velmora_web_extension
(cd build/default && cpack >/dev/null)
version="$(sed -nE 's/^project\(velmora_radio VERSION ([^ ]+) .*/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
deb="$PWD/build/default/packages/velmora-radio_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "FAIL: no $deb (the version is CMakeLists.txt's, $version)" >&2; ls build/default/packages >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

echo "== What it holds"
dpkg-deb -f "$deb" Depends Recommends
for dependency in libwebkit2gtk-4.1-0 libgtk-3-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good; do
  dpkg-deb -f "$deb" Depends | grep -q "$dependency" || fail "the package does not depend on $dependency"
done
dpkg-deb -c "$deb" > "$work/contents"
for path in ./usr/bin/velmora-radio ./usr/lib/velmora-radio/web-extensions/libvelmora-web-extension.so \
            ./usr/share/applications/qz.velmora.radio.desktop ./usr/share/metainfo/qz.velmora.radio.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/qz.velmora.radio.png \
            ./usr/share/icons/hicolor/512x512/apps/qz.velmora.radio.png \
            ./usr/share/doc/velmora-radio/copyright ./usr/share/doc/velmora-radio/changelog.gz; do
  grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
# Root's alone: the program trusts its extension only in folders that no one else can write.
awk '$2 != "root/root" || $1 ~ /^d....w/ || $1 ~ /^d.......w/ { print; bad = 1 } END { exit bad }' \
  "$work/contents" || fail "entries above are not root's, or are writable by others"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/qz.velmora.radio.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$work/tree/usr/share/metainfo/qz.velmora.radio.metainfo.xml" ||
  fail "appstreamcli validate"

# A listener: a home of their own, a private session bus and no network (this machine's would
# reach nothing we control; offline, the program shows its own page).
listener="$work/listener"
mkdir -p "$listener"
data="$listener/.local/share/qz.velmora.radio"
as_listener() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$listener" LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    unshare -n bash -c 'ip link set lo up && exec dbus-run-session -- "$@"' listener "$@"
}

echo "== An older build of itself, then this one over it"
if dpkg -s velmora-radio >/dev/null 2>&1; then apt_get purge velmora-radio >/dev/null; fi
dpkg-deb -R "$deb" "$work/older"
sed -i "s/^Version: .*/Version: 0.0.0~older/" "$work/older/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/older" "$work/velmora-radio_0.0.0~older_${arch}.deb" >/dev/null
apt_get install "$work/velmora-radio_0.0.0~older_${arch}.deb" >/dev/null
as_listener bash scripts/show-on-xvfb.sh /usr/bin/velmora-radio "$work/older.png" || fail "the older build did not run"
[ -d "$data" ] || fail "the older build made no profile in $data"
echo "kept" > "$data/listener-marker"
apt_get install "$deb" >/dev/null
[ "$(dpkg-query -W -f='${Version}' velmora-radio)" = "$version" ] || fail "the upgrade did not install $version"
[ "$(cat "$data/listener-marker" 2>/dev/null)" = kept ] || fail "the upgrade lost the listener's profile"

echo "== The installed program"
dpkg -L velmora-radio > "$work/installed"
as_listener bash scripts/show-on-xvfb.sh /usr/bin/velmora-radio "$work/installed.png" ||
  fail "the installed program did not show its window and end with 0"
bash scripts/screenshot-shows.sh "$work/installed.png" offline || fail "the installed program's window"

echo "== Its media identity, playing a stand-in for the station"
# The installed program visits the real station alone. In a private mount and network namespace the
# station's name leads to loopback, where the demo station answers with a throwaway certificate
# that the namespace's system trust, and only that, holds: the program is the installed one,
# untouched. Real audio outputs step aside for GStreamer's fake sink, as in the end-to-end tests.
station="$(sed -n 's|^VELMORA_STATION_URL:STRING=https://||p' build/default/CMakeCache.txt)"
host="${station%/}" port=443
case "$host" in *:*) port="${host##*:}" host="${host%:*}" ;; esac
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=$host" \
  -addext "subjectAltName=DNS:$host" -keyout "$work/station-key.pem" -out "$work/station-cert.pem" 2>/dev/null
printf '127.0.0.1 localhost %s\n' "$host" > "$work/hosts"
ranks="$(printf '%s:NONE,' pulsesink alsasink pipewiresink jackaudiosink osssink oss4sink openalsink)"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$listener" LANG=C.UTF-8 NO_AT_BRIDGE=1 \
    GST_PLUGIN_FEATURE_RANK="${ranks%,}" unshare -m -n bash -c '
  set -e
  ip link set lo up
  # An address beyond 127/8 and a default route, both on loopback: without them the resolver
  # (asking only for address families the machine has) and the network monitor see no network.
  ip addr add 192.0.2.1/32 dev lo
  ip route add default dev lo
  mount --bind "$1/hosts" /etc/hosts
  mount --bind "$1/station-cert.pem" /etc/ssl/certs/ca-certificates.crt
  python3 scripts/demo/station.py "$2" "$1/station-cert.pem" "$1/station-key.pem" >/dev/null &
  station=$!
  code=0
  dbus-run-session -- bash scripts/show-on-xvfb.sh /usr/bin/velmora-radio "$1/playing.png" \
    bash scripts/check-media-identity.sh || code=$?
  kill "$station"
  exit "$code"' media "$work" "$port" || fail "the installed program's media identity"

echo "== Purged"
apt_get purge velmora-radio >/dev/null
dpkg -s velmora-radio >/dev/null 2>&1 && fail "the package is still installed"
while read -r path; do
  case "$path" in
    /. | /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/* ) [ -d "$path" ] && continue ;;
  esac
  [ -e "$path" ] && fail "left behind: $path"
done < "$work/installed"
[ -e /usr/lib/velmora-radio ] && fail "left behind: /usr/lib/velmora-radio"
[ -e /usr/share/doc/velmora-radio ] && fail "left behind: /usr/share/doc/velmora-radio"
[ "$(cat "$data/listener-marker" 2>/dev/null)" = kept ] || fail "the purge took the listener's profile"

[ "$failures" -eq 0 ] || { echo "$failures package check(s) failed." >&2; exit 1; }
echo "The package builds, installs, runs, upgrades and purges cleanly."
