#!/usr/bin/env python3
"""Turns CHANGELOG.md into the release notes a Debian package and AppStream metadata carry:
   release_notes.py debian CHANGELOG.md VERSION OUTPUT MAINTAINER
   release_notes.py appstream CHANGELOG.md VERSION OUTPUT
Fails when the newest entry is not VERSION, so no package can claim notes of another release."""
import datetime
import email.utils
import re
import sys
import textwrap
from xml.sax.saxutils import escape

ENTRY = re.compile(r"^## \[(?P<version>[0-9][0-9A-Za-z.+~-]*)\] - (?P<date>\d{4}-\d{2}-\d{2})\s*$")


def releases(text):
    """Each entry, newest first: version, date and its bullet points (wrapped lines joined)."""
    found = []
    for line in text.splitlines():
        if match := ENTRY.match(line):
            found.append({"version": match["version"],
                          "date": datetime.date.fromisoformat(match["date"]), "items": []})
        elif found and line.startswith("- "):
            found[-1]["items"].append(line[2:].strip())
        elif found and found[-1]["items"] and line.startswith("  ") and line.strip():
            found[-1]["items"][-1] += " " + line.strip()
    return found


def debian(entries, maintainer):
    blocks = []
    for entry in entries:
        noon = datetime.datetime.combine(entry["date"], datetime.time(12), datetime.timezone.utc)
        items = "\n".join(textwrap.fill(item, 80, initial_indent="  * ", subsequent_indent="    ")
                          for item in entry["items"]) or "  * No changes listed."
        blocks.append(f"velmora-radio ({entry['version']}) unstable; urgency=medium\n\n{items}\n\n"
                      f" -- {maintainer}  {email.utils.format_datetime(noon)}\n")
    return "\n".join(blocks)


def appstream(entries):
    lines = []
    for entry in entries:
        lines.append(f'    <release version="{escape(entry["version"])}" date="{entry["date"].isoformat()}">')
        lines.append("      <description>")
        lines.append("        <ul>")
        lines.extend(f"          <li>{escape(item)}</li>" for item in entry["items"])
        lines.append("        </ul>")
        lines.append("      </description>")
        lines.append("    </release>")
    return "\n".join(lines) + "\n"


def main(argv):
    if argv[1:2] not in (["debian"], ["appstream"]) or len(argv) != (6 if argv[1] == "debian" else 5):
        sys.exit(__doc__)
    form, source, version, output = argv[1:5]
    with open(source, encoding="utf-8") as file:
        entries = releases(file.read())
    if not entries:
        sys.exit(f"{source}: no release entries (\"## [version] - yyyy-mm-dd\")")
    if entries[0]["version"] != version:
        sys.exit(f"{source}: the newest entry is {entries[0]['version']}, but the program's version is {version}")
    with open(output, "w", encoding="utf-8") as file:
        file.write(debian(entries, argv[5]) if form == "debian" else appstream(entries))


if __name__ == "__main__":
    main(sys.argv)
