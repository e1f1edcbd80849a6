#!/usr/bin/env bash
# While the station's page plays, the session bus carries one media player of ours: its bus name
# under our identifier, its identity "Velmora Radio" and our desktop entry. Waits up to a minute.
set -euo pipefail

call() { timeout 30 gdbus call --session "$@"; }
player=""
for _ in $(seq 120); do
  player="$(call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
              --method org.freedesktop.DBus.ListNames | grep -o "'org\.mpris\.MediaPlayer2\.[^']*'" |
            tr -d "'" | head -n1)" || player=""
  [ -n "$player" ] && break
  sleep 0.5
done
[ -n "$player" ] || { echo "No media player appeared on the session bus." >&2; exit 1; }
echo "Media player on the bus: $player"
property() {
  call --dest "$player" --object-path /org/mpris/MediaPlayer2 \
       --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 "$1"
}
identity="$(property Identity)"
entry="$(property DesktopEntry)"
echo "Identity $identity, desktop entry $entry"
status=0
case "$player" in org.mpris.MediaPlayer2.qz.velmora.radio*) ;; *) echo "Not under our identifier." >&2; status=1 ;; esac
[ "$identity" = "(<'Velmora Radio'>,)" ] || { echo "The player does not call itself Velmora Radio." >&2; status=1; }
[ "$entry" = "(<'qz.velmora.radio'>,)" ] || { echo "The player does not name our desktop entry." >&2; status=1; }
exit "$status"
