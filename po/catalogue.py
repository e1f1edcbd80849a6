#!/usr/bin/env python3
"""The program's own texts per language, from the gettext catalogues in po/, for each part.

English texts are the message ids; every other language is po/<code>.po, listed in po/LINGUAS.
msgfmt checks and compiles each catalogue; this tool reads the compiled form and writes what a
part needs:

  page-js --out FILE LINGUAS          the pages' catalogue, a script that sets window.velmoraCatalogues
  nsis --texts LIST --out FILE LINGUAS the installer's LangStrings, one per line of LIST
  pot --out FILE [--nsis-texts LIST] SOURCE...   the template translators start a language from
  check [--nsis-texts LIST] LINGUAS SOURCE...    every text of the sources translated, none left English

A text's placeholders are {name}; a translation keeps exactly the placeholders of its original.
"""
import argparse
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

PO_FOLDER = os.path.dirname(os.path.abspath(__file__))
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
# The installer's name of each language (NSIS's Contrib/Language files); a new language adds one.
NSIS_LANGUAGES = {
    "be": "Belarusian", "cs": "Czech", "de": "German", "es": "Spanish", "fi": "Finnish", "fr": "French",
    "it": "Italian", "ja": "Japanese", "kk": "Kazakh", "nl": "Dutch", "pl": "Polish", "pt": "Portuguese",
    "ru": "Russian", "sv": "Swedish", "tr": "Turkish", "uk": "Ukrainian",
}
# Letters a translation into the language must show; a text without any was left in English.
CYRILLIC = re.compile("[\u0400-\u04FF]")
SCRIPTS = {"be": CYRILLIC, "kk": CYRILLIC, "ru": CYRILLIC, "uk": CYRILLIC}


def languages(linguas):
    with open(linguas, encoding="utf-8") as lines:
        codes = [line.split("#")[0].strip() for line in lines]
    return [code for code in codes if code]


def compiled(code):
    """The translated, non-fuzzy texts of po/<code>.po, as msgfmt compiles them."""
    with tempfile.TemporaryDirectory() as folder:
        mo = os.path.join(folder, code + ".mo")
        subprocess.run(["msgfmt", "--check", "-o", mo, os.path.join(PO_FOLDER, code + ".po")], check=True)
        with open(mo, "rb") as file:
            data = file.read()
    # https://www.gnu.org/software/gettext/manual/html_node/MO-Files.html
    magic = struct.unpack_from("<I", data)[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack_from(order + "4I", data, 4)

    def string(table, index):
        length, offset = struct.unpack_from(order + "2I", data, table + 8 * index)
        return data[offset:offset + length].decode("utf-8")

    texts = {}
    for index in range(count):
        original = string(originals, index)
        if original and "\x00" not in original and "\x04" not in original:
            texts[original] = string(translations, index)
    return texts


def nsis_texts(path):
    """(LangString name, English text) per line of the installer's list; \\n in a text is a line break."""
    texts = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, _, english = line.partition(" ")
            texts.append((name, english.strip().replace("\\n", "\n")))
    return texts


def nsis_string(text):
    """A text as an NSIS string; {NAME} stands for the installer's define ${NAME}."""
    text = text.replace("$", "$$").replace('"', '$\\"').replace("\r", "").replace("\n", "$\\r$\\n")
    return '"' + PLACEHOLDER.sub(lambda match: "${" + match.group(1) + "}", text) + '"'


def extract(sources, installer_list):
    """The template (.pot) of every text the sources and the installer's list say."""
    with tempfile.TemporaryDirectory() as folder:
        pot = os.path.join(folder, "velmora-radio.pot")
        command = ["xgettext", "--from-code=UTF-8", "--add-comments", "--package-name=velmora-radio",
                   "--keyword=text", "--sort-by-file", "-o", pot]
        scripts = [source for source in sources if source.endswith(".js")]
        others = [source for source in sources if not source.endswith(".js")]
        # Written out empty first, so that every source below joins it.
        subprocess.run(command + ["--force-po", "--language=C", os.devnull], check=True)
        if scripts:
            subprocess.run(command + ["--join-existing", "--language=JavaScript"] + scripts, check=True)
        for source in others:
            subprocess.run(command + ["--join-existing", source], check=True)
        if installer_list:
            # The installer's list, as calls a JavaScript reader finds; each text's comment is its
            # LangString name, and no location of the stand-in file.
            listed = os.path.join(folder, "installer.js")
            with open(listed, "w", encoding="utf-8") as file:
                for name, english in nsis_texts(installer_list):
                    file.write(f"// {name}\ntext({json.dumps(english, ensure_ascii=False)});\n")
            subprocess.run(command + ["--join-existing", "--no-location", "--language=JavaScript", listed], check=True)
        with open(pot, encoding="utf-8") as file:
            template = file.read()
    ids = set()
    for entry in re.split(r"\n\n+", template):
        match = re.search(r'^msgid ((?:"(?:[^"\\]|\\.)*"\n?)+)', entry, re.M)
        if match:
            text = "".join(json.loads(part) for part in re.findall(r'"(?:[^"\\]|\\.)*"', match.group(1)))
            if text:
                ids.add(text)
    return template, ids


def faults(code, texts, ids):
    """What is wrong with language `code`'s translations of `ids`, one line each."""
    found = []
    script = SCRIPTS.get(code)
    for english in sorted(ids):
        translation = texts.get(english)
        if not translation or not translation.strip():
            found.append(f"{code}: no translation of {english!r}")
        elif translation == english or (script and not script.search(translation)):
            found.append(f"{code}: {english!r} is left untranslated as {translation!r}")
        elif sorted(PLACEHOLDER.findall(translation)) != sorted(PLACEHOLDER.findall(english)):
            found.append(f"{code}: the placeholders of {translation!r} differ from those of {english!r}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    page_js = commands.add_parser("page-js")
    page_js.add_argument("--out", required=True)
    page_js.add_argument("linguas")
    nsis = commands.add_parser("nsis")
    nsis.add_argument("--texts", required=True)
    nsis.add_argument("--out", required=True)
    nsis.add_argument("linguas")
    pot = commands.add_parser("pot")
    pot.add_argument("--out", required=True)
    pot.add_argument("--nsis-texts")
    pot.add_argument("sources", nargs="+")
    check = commands.add_parser("check")
    check.add_argument("--nsis-texts")
    check.add_argument("linguas")
    check.add_argument("sources", nargs="+")
    arguments = parser.parse_args()

    if arguments.command == "page-js":
        catalogues = {code: compiled(code) for code in languages(arguments.linguas)}
        with open(arguments.out, "w", encoding="utf-8") as file:
            file.write("// The program's own texts in every language but English, made from po/*.po by the build.\n")
            file.write("window.velmoraCatalogues = " + json.dumps(catalogues, ensure_ascii=False, indent=1,
                                                                  sort_keys=True) + ";\n")
    elif arguments.command == "nsis":
        texts = nsis_texts(arguments.texts)
        lines = ["; The installer's texts in each of its languages, made from po/*.po by the build.",
                 '!insertmacro MUI_LANGUAGE "English"']
        translated = []
        for code in languages(arguments.linguas):
            if code not in NSIS_LANGUAGES:
                sys.exit(f"catalogue.py: no installer language for {code!r}: add it to NSIS_LANGUAGES")
            lines.append(f'!insertmacro MUI_LANGUAGE "{NSIS_LANGUAGES[code]}"')
            translated.append((NSIS_LANGUAGES[code].upper(), compiled(code)))
        for name, english in texts:
            lines.append(f"LangString {name} ${{LANG_ENGLISH}} {nsis_string(english)}")
            for language, catalogue in translated:
                lines.append(f"LangString {name} ${{LANG_{language}}} {nsis_string(catalogue.get(english, english))}")
        with open(arguments.out, "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")
    elif arguments.command == "pot":
        template, _ = extract(arguments.sources, arguments.nsis_texts)
        with open(arguments.out, "w", encoding="utf-8") as file:
            file.write(template)
    else:
        _, ids = extract(arguments.sources, arguments.nsis_texts)
        found = []
        for code in languages(arguments.linguas):
            found += faults(code, compiled(code), ids)
        if not ids:
            found.append("no texts found in the sources")
        for line in found:
            print(line, file=sys.stderr)
        if found:
            sys.exit(1)
        print(f"{len(ids)} texts, each translated into {', '.join(languages(arguments.linguas))}")


if __name__ == "__main__":
    main()
