#!/usr/bin/env bash
# Fetches a library's source from Debian's source package, with Debian's patches applied, for a
# target system that has no build of it (the Windows build: Debian ships few mingw-w64 libraries).
# The version is the one the build machine's own development package was built from, so both
# builds behave alike. apt checks the download against the archive's signed index. The machine's
# apt setup is read, not changed: its own entries become deb-src entries in a private folder.
#
#   fetch-debian-source.sh <source package> <installed binary package> <destination folder>
#   e.g. fetch-debian-source.sh icu libicu-dev build/mingw/_deps/icu
set -euo pipefail

source_package="$1"
binary_package="$2"
destination="$3"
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
version="$(dpkg-query -W -f='${source:Version}' "$binary_package" 2>/dev/null || true)"
# A security update may have replaced the installed version in the archive, and a mirror may lack
# one index's files: then the archive's other versions are tried, newest first.
fetch() { (cd "$work/download" && "${apt[@]}" -qq source --download-only "$source_package${1:+=$1}"); }
if ! fetch "$version"; then
  fetched=""
  for other in $(apt-cache -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/parts" \
                   -o "Dir::State::Lists=$work/lists" showsrc "$source_package" |
                 sed -n 's/^Version: //p' | sort -rV | uniq); do
    [ "$other" = "$version" ] && continue
    echo "$source_package $version cannot be fetched: trying $other"
    rm -f "$work"/download/*
    if fetch "$other"; then fetched="$other"; break; fi
  done
  [ -n "$fetched" ] || exit 1
fi

rm -rf "$destination.partial"
mkdir -p "$destination.partial"
# The archives, not their detached signatures (.asc), which apt has already checked.
tar -xf "$(ls "$work"/download/"$source_package"_*.orig.tar.{gz,xz,bz2} 2>/dev/null | head -n1)" \
  -C "$destination.partial" --strip-components=1
tar -xf "$(ls "$work"/download/"$source_package"_*.debian.tar.{gz,xz,bz2} 2>/dev/null | head -n1)" \
  -C "$destination.partial"
if [ -f "$destination.partial/debian/patches/series" ]; then
  while read -r name _; do
    case "$name" in ''|'#'*) continue ;; esac
    patch -s -p1 -d "$destination.partial" <"$destination.partial/debian/patches/$name"
  done <"$destination.partial/debian/patches/series"
fi
rm -rf "$destination"
mv "$destination.partial" "$destination"
echo "$source_package source: $(head -n1 "$destination/debian/changelog")"
