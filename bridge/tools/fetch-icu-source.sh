#!/usr/bin/env bash
# Fetches ICU's source from Debian's source package, with Debian's patches applied, for a target
# system that has no ICU of its own (the Windows build: Debian ships no mingw-w64 ICU). The version
# is the one the build machine's libicu-dev was built from, so both builds share Unicode data and
# behaviour. apt checks the download against the archive's signed index. The machine's apt setup
# is read, not changed: its own entries become deb-src entries in a private folder.
#
#   fetch-icu-source.sh <destination folder>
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

apt=(apt-get -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/parts"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
"${apt[@]}" -qq update
version="$(dpkg-query -W -f='${source:Version}' libicu-dev 2>/dev/null || true)"
(cd "$work/download" && "${apt[@]}" -qq source --download-only "icu${version:+=$version}")

rm -rf "$destination.partial"
mkdir -p "$destination.partial"
tar -xzf "$work"/download/icu_*.orig.tar.gz -C "$destination.partial" --strip-components=1
tar -xJf "$work"/download/icu_*.debian.tar.xz -C "$destination.partial"
if [ -f "$destination.partial/debian/patches/series" ]; then
  while read -r name _; do
    case "$name" in ''|'#'*) continue ;; esac
    patch -s -p1 -d "$destination.partial" <"$destination.partial/debian/patches/$name"
  done <"$destination.partial/debian/patches/series"
fi
rm -rf "$destination"
mv "$destination.partial" "$destination"
echo "ICU source: $(head -n1 "$destination/debian/changelog")"
