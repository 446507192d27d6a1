#!/usr/bin/env python3
"""Generates source/chartsvc/xp_text_tables.cpp: the description texts.

English attribute names, enumeration texts and object class names come by
acronym from the S-57 catalogue files of gdal-data (s57attributes.csv,
s57expectedinput.csv, s57objectclasses.csv), mapped to the chart engine's
codes through the tables of source/chartengine/ch2_s57_tables.cpp. The
phrase rows of the five languages are written by hand in tools/xp_words.py.

The French, German, Italian and Spanish attribute names and system texts
are the English ones put through tools/xp_lang/<xx>.tsv (UTF-8, one line per
English text: "English<TAB>Translation"). A text without a translation stays
English; the script says how many did so per language. The texts are
written as Latin-1: a translation with a character outside Latin-1 stops the
script, as does one longer than the description buffers take.

  python3 tools/xp_tables.py [GDAL_DATA_FOLDER]  (default /usr/share/gdal)
"""
import csv, os, re, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GDAL = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/gdal"
OUT = os.path.join(ROOT, "source/chartsvc/xp_text_tables.cpp")

SYSTEM_TEXTS = 1512
LL_ENTRIES = 1686
ROCKS = 1408
ATTRIBUTE_NAMES = 228
ENGINE_TEXTS = 95  # the chart engine's English system texts come first
LANGUAGES = [("fr", "French"), ("de", "German"), ("it", "Italian"), ("es", "Spanish")]
LANG_DIR = os.path.join(ROOT, "tools/xp_lang")

sys.path.insert(0, os.path.join(ROOT, "tools"))
from xp_words import PHRASES, EXTRA_CLASSES  # noqa: E402


def engine_tables():
    text = open(os.path.join(ROOT, "source/chartengine/ch2_s57_tables.cpp"), encoding="latin-1").read()
    objects = {}
    body = text.split("sglS57CodeTranslationTable[256] = {", 1)[1].split("};", 1)[0]
    for m in re.finditer(r'\{"([^"]*)",\s*\d+,\s*\d+,\s*\d+,\s*(\d+),', body):
        acr, code = m.group(1).strip(), int(m.group(2))
        if acr != "undef" and code < 256:
            objects.setdefault(acr, code)
    attrs = []
    body = text.split("sglAttributeEncodingTable[259] = {", 1)[1].split("};", 1)[0]
    for m in re.finditer(r'\{"([^"]*)",\s*(0x[0-9A-Fa-f]+|\d+),', body):
        attrs.append((m.group(1), int(m.group(2), 0)))
    return objects, attrs


def c_literals(body):
    """The strings of the C string literals in body, in order."""
    out = []
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', body):
        out.append(re.sub(r'\\(x[0-9A-Fa-f]{2}|.)',
                          lambda e: chr(int(e.group(1)[1:], 16)) if e.group(1)[0] == "x" else e.group(1), m.group(1)))
    return out


def engine_system_texts():
    text = open(os.path.join(ROOT, "source/chartengine/ch2_s57_tables.cpp"), encoding="latin-1").read()
    body = text.split("cglSystemTextResourcesEnglish[%d] = {" % ENGINE_TEXTS, 1)[1].split("};", 1)[0]
    texts = c_literals(body)
    assert len(texts) == ENGINE_TEXTS, len(texts)
    return texts


def text_buffer_size():
    """XP_TEXT_SIZE: every buffer a system text or attribute name is copied into."""
    text = open(os.path.join(ROOT, "source/chartsvc/xp_describe.h"), encoding="latin-1").read()
    return int(re.search(r"XP_TEXT_SIZE\s*=\s*(\d+)", text).group(1))


def translations(code, wanted):
    """English -> translation from tools/xp_lang/<code>.tsv (none when absent)."""
    path = os.path.join(LANG_DIR, code + ".tsv")
    found = {}
    if not os.path.exists(path):
        return found
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line:
                continue
            if "\t" not in line:
                sys.exit("%s:%d: no tab between the English text and its translation" % (path, number))
            english, translated = line.split("\t", 1)
            translated = translated.strip()
            if english not in wanted:
                print("%s:%d: not one of the English texts, ignored: %r" % (path, number, english))
                continue
            if translated:
                found[english] = translated
    return found


def latin1_checked(text, where, limit):
    try:
        data = text.encode("latin-1")
    except UnicodeEncodeError as e:
        sys.exit("%s: %r: %r is not a Latin-1 character" % (where, text, text[e.start]))
    if len(data) > limit:
        sys.exit("%s: %r: %d bytes, the description buffers take %d" % (where, text, len(data), limit))
    return text


def gdal_tables():
    def rows(name):
        with open(os.path.join(GDAL, name), encoding="latin-1", newline="") as f:
            return list(csv.DictReader(f))
    names, s57code = {}, {}
    for r in rows("s57attributes.csv"):
        names[r["Acronym"]] = r["Attribute"]
        s57code[int(r["Code"])] = r["Acronym"]
    values = {}
    for r in rows("s57expectedinput.csv"):
        acr = s57code.get(int(r["Code"]))
        if acr:
            values.setdefault(acr, []).append((int(r["ID"]), r["Meaning"]))
    classes = {r["Acronym"]: r["ObjectClass"] for r in rows("s57objectclasses.csv")}
    return names, values, classes


def c_string(s):
    out, prev_hex = '"', False
    for b in s.encode("latin-1"):
        ch = chr(b)
        if b >= 0x80 or b < 0x20:
            out += '\\x%02x' % b
            prev_hex = True
            continue
        if prev_hex and ch in "0123456789abcdefABCDEF":
            out += '" "'
        prev_hex = False
        out += '\\' + ch if ch in '"\\' else ch
    return out + '"'


def main():
    objects, attrs = engine_tables()
    names, values, classes = gdal_tables()
    texts = [None] * (SYSTEM_TEXTS + 1)  # 1-based; 1..95 are the engine's
    texts[ROCKS] = "Rocks"
    ll = [0] * LL_ENTRIES
    for i in range(9):
        ll[i] = i + 1
    for i in range(ENGINE_TEXTS):
        ll[i] = i + 1
    nxt = [ENGINE_TEXTS + 1]

    def new_text(s):
        while nxt[0] <= SYSTEM_TEXTS and texts[nxt[0]] is not None:
            nxt[0] += 1
        if nxt[0] > SYSTEM_TEXTS:
            return 0
        texts[nxt[0]] = s
        return nxt[0]

    # Enumeration texts: each E or L attribute of the engine gets a run of
    # LL entries from its base, one per value 1..max.
    bases = [0] * len(attrs)
    ll_next = ENGINE_TEXTS
    for row, (acr, code) in enumerate(attrs):
        vals = values.get(acr)
        if not vals or code == 0xFFFF:
            continue
        top = max(v for v, _ in vals)
        if ll_next + top > 1332:
            break
        bases[row] = ll_next
        for v, meaning in vals:
            meaning = meaning.strip()
            ll[ll_next + v - 1] = new_text(meaning[:1].upper() + meaning[1:])
        ll_next += top
    # Short and detailed descriptions of the object classes.
    by_code = {}
    for acr, code in objects.items():
        name = classes.get(acr) or EXTRA_CLASSES.get(acr)
        if name:
            by_code[code] = name
    for code in sorted(by_code):
        short = 1332 + 2 * code if code < 200 else 1252 + 2 * code
        if short + 1 >= LL_ENTRIES:
            continue
        n = new_text(by_code[code])
        ll[short] = n
        ll[short + 1] = n
    # Attribute names by engine code, entry c + 1 for code c.
    attr_names = [""] * (ATTRIBUTE_NAMES + 1)
    for acr, code in attrs:
        if 1 <= code <= ATTRIBUTE_NAMES:
            attr_names[code] = names.get(acr, "")

    w = []
    w.append("// Generated by tools/xp_tables.py from gdal-data's S-57 catalogue, the")
    w.append("// phrase rows written in tools/xp_words.py and the translations in")
    w.append("// tools/xp_lang/. Do not edit; run the script.")
    w.append("// Texts are Latin-1 bytes.")
    w.append('#include "source/chartsvc/xp_tables.h"\n')
    for lang, table in PHRASES.items():
        assert len(table) == 198, (lang, len(table))
        w.append("const char* const xp_%sTable[198] = {" % lang)
        for s in table:
            assert len(s.encode("latin-1")) <= 49, s
            w.append("    %s," % c_string(s))
        w.append("};\n")
    w.append("const char* const xp_EnglishAttributeTable[%d] = {" % (ATTRIBUTE_NAMES + 1))
    for s in attr_names:
        w.append("    %s," % c_string(s))
    w.append("};\n")
    w.append("// System texts %d to %d; the first %d are the chart engine's." % (ENGINE_TEXTS + 1, SYSTEM_TEXTS, ENGINE_TEXTS))
    w.append("const char* const xp_EnglishSystemTextResourcesExtension[%d] = {" % (SYSTEM_TEXTS - ENGINE_TEXTS))
    for n in range(ENGINE_TEXTS + 1, SYSTEM_TEXTS + 1):
        w.append("    %s," % c_string(texts[n] or ""))
    w.append("};\n")
    # The other languages: attribute names and the whole system-text table.
    engine = engine_system_texts()
    english_texts = engine + [texts[n] or "" for n in range(ENGINE_TEXTS + 1, SYSTEM_TEXTS + 1)]
    wanted = set(t for t in english_texts + attr_names if t)
    limit = text_buffer_size() - 1
    for t in wanted:
        latin1_checked(t, "English", limit)
    for code, lang in LANGUAGES:
        words = translations(code, wanted)
        english = set()

        def say(t, where):
            if not t:
                return ""
            if t not in words:
                english.add(t)
                return t
            return latin1_checked(words[t], "%s %s" % (lang, where), limit)

        w.append("const char* const xp_%sAttributeTable[%d] = {" % (lang, ATTRIBUTE_NAMES + 1))
        for i, t in enumerate(attr_names):
            w.append("    %s," % c_string(say(t, "attribute name %d" % (i + 1))))
        w.append("};\n")
        w.append("const char* const xp_%sSystemTextResourcesTable[%d] = {" % (lang, SYSTEM_TEXTS))
        for i, t in enumerate(english_texts):
            w.append("    %s," % c_string(say(t, "system text %d" % (i + 1))))
        w.append("};\n")
        print("%s: %d of %d texts translated, %d left English" % (lang, len(wanted) - len(english), len(wanted),
                                                                 len(english)))
    w.append("const S32 xp_SystemTextResourcesLL[%d] = {" % LL_ENTRIES)
    for i in range(0, LL_ENTRIES, 12):
        w.append("    " + " ".join("%d," % v for v in ll[i:i + 12]))
    w.append("};\n")
    w.append("// Base index in xp_SystemTextResourcesLL of each attribute row's values.")
    w.append("const UINT16 xp_AttributeTextBase[%d] = {" % len(attrs))
    for i in range(0, len(attrs), 16):
        w.append("    " + " ".join("%d," % v for v in bases[i:i + 16]))
    w.append("};")
    open(OUT, "w", encoding="ascii").write("\n".join(w) + "\n")
    print("wrote %s: %d texts, %d attribute rows" % (OUT, nxt[0], len(attrs)))


if __name__ == "__main__":
    main()
