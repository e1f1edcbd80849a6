#!/usr/bin/env bash
# Tells whether a screenshot of the maximized window (from show-on-xvfb.sh) shows the page it should:
#   screenshot-shows.sh SCREENSHOT offline   our own page saying the station cannot be reached
#   screenshot-shows.sh SCREENSHOT demo      the demo station's page
# Prints what it saw; ends with 0 when it matches, 1 when not.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SCREENSHOT offline|demo" >&2; exit 2; }
shot="$1"
case "$2" in
  offline) colour=f6f6f6; what="our offline page" ;;
  demo) colour=20242c; what="the demo station's page" ;;
  *) echo "usage: $0 SCREENSHOT offline|demo" >&2; exit 2 ;;
esac
[ -s "$shot" ] || { echo "no screenshot at $shot" >&2; exit 1; }

# The colour that covers most of the screen, and how much of it.
read -r count seen < <(convert "$shot" -format %c histogram:info:- | sort -rn | head -n1 |
  sed -E 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/' | tr 'A-F' 'a-f')
total=$(( $(identify -format '%w*%h' "$shot") ))
echo "The screenshot is mostly #$seen ($((100 * count / total)) %)."
if [ "$seen" != "$colour" ] || [ $((100 * count)) -lt $((40 * total)) ]; then
  echo "It does not show $what (mostly #$colour)." >&2
  exit 1
fi

# The start page shares the offline page's background; only the offline page shows the blue icon,
# in the upper middle of the screen.
if [ "$2" = offline ]; then
  coloured="$(convert "$shot" -gravity north -crop 30%x40%+0+0 +repage -colorspace HSL -channel G \
    -separate -threshold 30% -format '%[fx:mean]' info:)"
  echo "Share of strongly coloured pixels where the offline page shows its icon: $coloured."
  if ! awk -v s="$coloured" 'BEGIN { exit !(s > 0.02) }'; then
    echo "It does not show $what: no icon in the upper middle." >&2
    exit 1
  fi
fi
echo "It shows $what."
