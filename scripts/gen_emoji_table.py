#!/usr/bin/env python3
"""Generates the emoji catalogue's C++ tables from the data files in wombat/emoji/data.

Inputs:
  wombat/emoji/data/emoji-glyphs.tsv        index, case name, glyphs as hexadecimal code points
  wombat/emoji/data/shortcode-aliases.tsv   further short-code names of the plain (non-tone, non-flag) cases
Outputs (committed, so the build needs no Python):
  wombat/emoji/emoji_cases.inc              one WOMBAT_EMOJI_CASE(name, index) line per case
  wombat/emoji/emoji_glyph_table.cpp        every case's glyphs as UTF-8 string literals
  wombat/emoji/emoji_shortcode_table.cpp    every case's short-code names, canonical name first

The short-code rows follow from the case names by four rules (canonical name, skin-tone variants,
region flags, the alias list); the script checks every count the rules promise and stops on any
mismatch, so a broken data file can never produce a quietly wrong table.

Run from the repository root: python3 scripts/gen_emoji_table.py
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "wombat", "emoji", "data")
OUT = os.path.join(ROOT, "wombat", "emoji")

CASE_COUNT = 2800
GLYPH_COUNT = 4533
SHORTCODE_COUNT = 4250

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
operator or or_eq private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
""".split())

# Cases whose canonical short code is not their case name (a hyphen, or a leading digit).
CANONICAL_EXCEPTIONS = {
    "fleur_de_lis": "fleur-de-lis",
    "height_ball": "8ball",
    "blond_haired_woman": "blond-haired_woman",
    "blond_haired_man": "blond-haired_man",
    "hundred": "100",
    "e_mail": "e-mail",
    "one_two_three_four": "1234",
    "non_potable_water": "non-potable_water",
}

TONE_WORDS = {
    1: "light_skin_tone",
    2: "medium_light_skin_tone",
    3: "medium_skin_tone",
    4: "medium_dark_skin_tone",
    5: "dark_skin_tone",
}

# Skin-tone bases whose variants carry no long "..._skin_tone" name.
BASES_WITHOUT_LONG_NAME = set("""
point_up person_bouncing_ball fist raised_hand v writing_hand santa person_running person_surfing
horse_racing person_swimming person_lifting_weights ear nose point_up_2 point_down point_left
point_right punch wave ok_hand thumbsup thumbsdown clap open_hands boy girl man woman police_officer
bride_with_veil blond_haired_person man_with_chinese_cap person_wearing_turban older_man older_woman
baby construction_worker princess angel person_tipping_hand guard dancer nail_care
person_getting_massage person_getting_haircut muscle detective man_dancing hand_splayed
middle_finger vulcan person_gesturing_no person_gesturing_ok person_bowing person_raising_hand
raised_hands person_frowning person_pouting pray person_rowing_boat person_biking
person_mountain_biking person_walking bath metal call_me raised_back_of_hand left_facing_fist
right_facing_fist fingers_crossed person_facepalming pregnant_woman selfie prince man_in_tuxedo
mrs_claus person_shrugging person_doing_cartwheel person_juggling person_playing_water_polo
person_playing_handball
""".split())

# Tone-variant aliases that do not follow "base alias + _toneN".
TONE_ALIAS_OVERRIDES = {
    "person_golfing": [],
    "fingers_crossed": ["hand_with_index_and_middle_fingers_crossed"],
    "man_in_tuxedo": ["tuxedo"],
}

# Bases whose long name is built on their (first) alias rather than on the base name.
LONG_NAME_ON_ALIAS = {"levitate"}

# Region flags whose two-letter code already names another case.
FLAG_WORDS = {
    "cd": ["congo"],
    "cl": ["chile"],
    "id": ["indonesia"],
    "ng": ["nigeria"],
    "sa": ["saudiarabia", "saudi"],
    "tm": ["turkmenistan"],
    "tv": ["tuvalu"],
}

NAME_ALPHABET = re.compile(r"^[a-z0-9_+\-]{1,59}$")
TONE_SUFFIX = re.compile(r"^(.+)_tone([1-5])$")
REGION_FLAG = re.compile(r"^flag_([a-z]{2})$")


def fail(message):
    sys.exit("gen_emoji_table: " + message)


def check(condition, message):
    if not condition:
        fail(message)


def read_glyph_rows():
    rows = []
    with open(os.path.join(DATA, "emoji-glyphs.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            index, name, glyphs = line.rstrip("\n").split("\t")
            check(int(index) == len(rows), "row %s out of order" % index)
            decoded = ["".join(chr(int(cp, 16)) for cp in g.split("-")) for g in glyphs.split(" ")]
            rows.append((name, decoded))
    return rows


def read_aliases():
    aliases = {}
    with open(os.path.join(DATA, "shortcode-aliases.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            canonical, further = line.rstrip("\n").split("\t")
            check(canonical not in aliases, "alias row %s twice" % canonical)
            aliases[canonical] = further.split(" ")
    return aliases


def canonical_name(case):
    if case in CANONICAL_EXCEPTIONS:
        return CANONICAL_EXCEPTIONS[case]
    m = TONE_SUFFIX.match(case)
    if m and m.group(1) in CANONICAL_EXCEPTIONS:
        return CANONICAL_EXCEPTIONS[m.group(1)] + "_tone" + m.group(2)
    return case


def build_shortcodes(case_names, aliases):
    names_of_cases = set(case_names)
    used_alias_rows = set()
    tone_bases = set()
    long_name_bases = set()
    rows = []
    for case in case_names:
        canonical = canonical_name(case)
        tone = TONE_SUFFIX.match(canonical)
        flag = REGION_FLAG.match(case)
        if tone:
            base, n = tone.group(1), int(tone.group(2))
            tone_bases.add(base)
            base_aliases = TONE_ALIAS_OVERRIDES.get(base, aliases.get(base, []))
            row = [canonical] + [a + "_tone%d" % n for a in base_aliases]
            if base not in BASES_WITHOUT_LONG_NAME:
                long_base = aliases[base][0] if base in LONG_NAME_ON_ALIAS else base
                row.append(long_base + "_" + TONE_WORDS[n])
                long_name_bases.add(base)
        elif flag:
            code = flag.group(1)
            if code in names_of_cases:
                row = [canonical] + FLAG_WORDS[code]
            else:
                check(code not in FLAG_WORDS, "flag %s needs no country words" % code)
                row = [canonical, code]
        else:
            row = [canonical] + aliases.get(canonical, [])
            if canonical in aliases:
                used_alias_rows.add(canonical)
        rows.append(row)

    check(used_alias_rows == set(aliases), "alias rows without a case: %s" % sorted(set(aliases) - used_alias_rows))
    check(len(tone_bases) == 228, "%d skin-tone bases" % len(tone_bases))
    check(len(long_name_bases) == 146, "%d bases with long names" % len(long_name_bases))
    all_names = [n for row in rows for n in row]
    check(len(all_names) == SHORTCODE_COUNT, "%d short codes" % len(all_names))
    check(len(set(all_names)) == SHORTCODE_COUNT, "short codes are not unique")
    for name in all_names:
        check(NAME_ALPHABET.match(name), "bad short code %r" % name)
    sizes = [len(r) for r in rows]
    check([sizes.count(k) for k in (1, 2, 3, 4)] == [1403, 1345, 51, 1], "row sizes differ")
    return rows


def identifier(case):
    return case + "_" if case in CPP_KEYWORDS else case


def cpp_literal(text):
    out = []
    for ch in text:
        cp = ord(ch)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp <= 0xFFFF:
            out.append("\\u%04X" % cp)
        else:
            out.append("\\U%08X" % cp)
    return '"' + "".join(out) + '"'


HEADER = "// Generated by scripts/gen_emoji_table.py from wombat/emoji/data; do not edit.\n"


def write(path, text):
    with open(os.path.join(OUT, path), "w", encoding="utf-8") as f:
        f.write(text)


def emit_cases(case_names):
    lines = [HEADER, "// The emoji cases in declaration order: WOMBAT_EMOJI_CASE(identifier, index).\n"]
    for i, case in enumerate(case_names):
        lines.append("WOMBAT_EMOJI_CASE(%s, %d)\n" % (identifier(case), i))
    write("emoji_cases.inc", "".join(lines))


def emit_rows(path, array, starts, rows, count, case_names, what):
    body = [HEADER, '#include "wombat/emoji/emoji_tables.h"\n\n', "namespace wombat::emoji_tables {\n\n"]
    body.append("// %s of every case, row after row in declaration order.\n" % what)
    body.append("const std::string_view %s[%s] = {\n" % (array, count))
    starts_list = [0]
    for case, row in zip(case_names, rows):
        body.append("    %s,  // %s\n" % (", ".join(cpp_literal(s) for s in row), case))
        starts_list.append(starts_list[-1] + len(row))
    body.append("};\n\n")
    body.append("// Where each case's row starts in %s; the last entry closes the last row.\n" % array)
    body.append("const std::uint16_t %s[kCaseCount + 1] = {\n" % starts)
    for i in range(0, len(starts_list), 16):
        body.append("    " + ", ".join(str(s) for s in starts_list[i:i + 16]) + ",\n")
    body.append("};\n\n}  // namespace wombat::emoji_tables\n")
    write(path, "".join(body))


def main():
    glyph_rows = read_glyph_rows()
    check(len(glyph_rows) == CASE_COUNT, "%d cases" % len(glyph_rows))
    case_names = [name for name, _ in glyph_rows]
    check(len(set(case_names)) == CASE_COUNT, "case names are not unique")
    glyphs = [g for _, row in glyph_rows for g in row]
    check(len(glyphs) == GLYPH_COUNT and len(set(glyphs)) == GLYPH_COUNT, "glyph count or uniqueness")
    shortcode_rows = build_shortcodes(case_names, read_aliases())

    emit_cases(case_names)
    emit_rows("emoji_glyph_table.cpp", "kGlyphs", "kGlyphRowStart", [r for _, r in glyph_rows],
              "kGlyphCount", case_names, "The glyphs (UTF-8)")
    emit_rows("emoji_shortcode_table.cpp", "kShortcodes", "kShortcodeRowStart", shortcode_rows,
              "kShortcodeCount", case_names, "The short-code names")


if __name__ == "__main__":
    main()
