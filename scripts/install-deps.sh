#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build, run and test Velmora Radio.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries of the core
  libbrotli-dev nlohmann-json3-dev libicu-dev libpng-dev libglib2.0-dev
  # the Linux window shell, and its JavaScript interpreter for the tests of scripts the shell builds
  libgtk-3-dev libwebkit2gtk-4.1-dev libjavascriptcoregtk-4.1-dev
  # sound: the streams radio stations use (MP3, AAC, Ogg/Opus) and an audio sink
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-alsa
  # a virtual display, screenshots and the end-to-end harness
  libx11-dev libxtst-dev xvfb xauth imagemagick xdotool openbox openssl python3 gstreamer1.0-tools dbus-x11 desktop-file-utils
  # a private session bus for the single-instance and media-control tests, and a client for it
  dbus-daemon libglib2.0-bin
  # a stand-in logind on a private system bus, for the stream keeper's resume-from-sleep test
  python3-dbusmock
  # the Debian package and its checks: shared-library dependencies, lintian, AppStream's validator,
  # and private networks for runs that must be offline
  dpkg-dev lintian appstream iproute2
  # the catalogues of the program's texts (msgfmt, xgettext), and the locales an end-to-end case
  # compiles for itself (localedef's sources)
  gettext locales
  # the Windows build and its tests
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  # the Windows installer
  nsis
)

# The Windows build restores the WebView2 SDK by its package name with the .NET client while it
# configures (cmake/WebView2Sdk.cmake). The client comes with the machine, not from Debian.
if ! command -v dotnet >/dev/null 2>&1; then
  echo "The Windows build needs the .NET SDK (dotnet on PATH) to restore the WebView2 SDK" >&2
fi

# The page scripts' tests run under Node; any installed Node will do.
command -v node >/dev/null 2>&1 || packages+=(nodejs)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
