#!/usr/bin/env bash
# Fetches brotli's C source from Debian's source package, with Debian's patches applied, for a
# target system that has no libbrotli of its own (the Windows build: Debian ships no mingw-w64
# brotli). The version is the one the build machine's libbrotli-dev was built from, so that both
# builds decode with the same code. apt checks the download against the archive's signed index.
# The machine's apt setup is read, not changed: its own entries become deb-src entries in a
# private folder.
#
#   fetch-brotli-source.sh <destination folder>
set -euo pipefail

destination="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$work/parts/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$file" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$file" >>"$work/parts/machine.list"
done

apt_options=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_options[@]}" -qq update
package=brotli
if version="$(dpkg-query -W -f='${source:Version}' libbrotli-dev 2>/dev/null)" && [ -n "$version" ]; then
  package="brotli=$version"
fi
(cd "$work/download" && apt-get "${apt_options[@]}" -qq source --download-only "$package")

rm -rf "$destination.partial"
mkdir -p "$destination.partial"
tar -xzf "$work"/download/brotli_*.orig.tar.gz -C "$destination.partial" --strip-components=1
tar -xJf "$work"/download/brotli_*.debian.tar.xz -C "$destination.partial"
if [ -f "$destination.partial/debian/patches/series" ]; then
  while read -r name _; do
    case "$name" in ''|'#'*) continue ;; esac
    patch -s -p1 -d "$destination.partial" <"$destination.partial/debian/patches/$name"
  done <"$destination.partial/debian/patches/series"
fi
rm -rf "$destination"
mv "$destination.partial" "$destination"
echo "brotli source: $(head -n1 "$destination/debian/changelog")"
