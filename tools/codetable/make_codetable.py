#!/usr/bin/env python3
"""Builds the code table (resources/codetable.bin) from public code-page and variant data.

The table has one row per character, U+0080 and up in code point order, and three
columns: the character's code in code page 936 (the display code), in 950 (the game
code) and in 932. A column holds the character's own code where its code page has
one of the admitted form, else the code of the first variant that has one, else the
filler 3F 3F. Every rule below says which codes a column admits and in which order
variants are tried; docs/codetable.md explains each and what it does to the figures.

Over all of that stands the reading rule (Builder.settle): a character that both
code pages hold converts to itself. The lookups take the first usable row holding a
code, so a display or game entry that would make an earlier row capture a code that
a later row holds exactly, with another counterpart, gives way to the row's next
candidate or the filler. The generator prints the figures before and after that
rule, and a quality report of what a reader sees.

Layout: u32 row count, then the three columns, each row count x u16, all
little-endian; a two-byte code is stored lead byte first (lead + 256 * trail).

Inputs (a missing one exits with SKIP_EXIT so that a test can report it as skipped):
  <repo>/../shared/data/bestfit/bestfit{932,936,950}.txt   decoding and best-fit tables
  /usr/share/unicode/Unihan_Variants.txt(.bz2)              package unicode-data
  /usr/share/unicode/UnicodeData.txt                        package unicode-data
  /usr/share/opencc/*.ocd2 and opencc_dict                  packages libopencc1.1, opencc
  Python's big5hkscs codec                                  the Big5 extension codes

Deterministic: the same inputs give the same bytes.
"""

import argparse
import bz2
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import Counter

SKIP_EXIT = 77
FILLER = 0x3F3F
ROW_COUNT = 20292

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# The figures the table is built to meet; printed beside ours.
TARGET = {
    "rows": 20292,
    "display filler": 7849,
    "display single-byte": 2,
    "display outside GB2312 layout": 2,
    "display user rows AA-AF/F8-FE": 564,
    "display distinct codes": 8181,
    "display codes in >1 row": 3386,
    "display most rows of one code": 10,
    "game filler": 2517,
    "game single-byte": 61,
    "game extension C6A1-C8FE/FB-FD": 953,
    "game distinct codes": 14240,
    "game codes in >1 row": 2960,
    "game most rows of one code": 71,
    "jis filler": 7859,
    "jis single-byte": 127,
    "jis user area F0-F9": 2169,
    "game codes >=80: distinct": 14222,
    "game codes >=80: usable display": 8238,
    "game codes >=80: to 3F 3F": 5984,
    "display codes >=80: distinct": 8180,
    "display codes >=80: usable game": 7590,
    "display codes >=80: to 3F 3F": 590,
}


class MissingInput(Exception):
    pass


def need_file(path):
    if not os.path.isfile(path):
        raise MissingInput(path)
    return path


# ---------------------------------------------------------------------------
# Inputs


class CodePage:
    """One code page's decoding table and best-fit encoding table.

    Codes are ints: a single byte as itself, a double-byte code as lead * 256 + trail.
    """

    def __init__(self, path):
        self.decode = {}  # code -> code point
        self.encode = {}  # code point -> code (best fit)
        section = None
        leads = []
        lead = None
        left = 0
        with open(need_file(path), encoding="latin-1") as f:
            for raw in f:
                line = raw.split(";", 1)[0].strip()
                if not line:
                    continue
                words = line.split()
                key = words[0]
                if key in ("CODEPAGE", "CPINFO"):
                    continue
                if key == "ENDCODEPAGE":
                    break
                if key == "MBTABLE":
                    section = "mb"
                elif key == "DBCSRANGE":
                    section = "range"
                elif key == "DBCSTABLE":
                    # Tables follow their range's lead bytes in order; a count of
                    # entries ends each, and a further range line may come after.
                    section, lead, left = "db", leads.pop(0), int(words[1])
                elif key == "WCTABLE":
                    section = "wc"
                else:
                    a, b = int(words[0], 16), int(words[1], 16)
                    if section == "range":
                        leads.extend(range(a, b + 1))
                    elif section == "mb":
                        self.decode[a] = b
                    elif section == "db":
                        self.decode[lead * 256 + a] = b
                        left -= 1
                        if left == 0:
                            section = "range"
                    elif section == "wc":
                        self.encode[a] = b
        if leads or not self.decode or not self.encode:
            raise SystemExit(f"{path}: not a best-fit table")


def read_unihan_variants(path):
    """kind -> {code point: [variant code points in file order]}."""
    opener = bz2.open if path.endswith(".bz2") else open
    kinds = {}
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            source, kind, values = line.rstrip("\n").split("\t")
            u = int(source[2:], 16)
            targets = [int(v.split("<")[0][2:], 16) for v in values.split()]
            kinds.setdefault(kind, {})[u] = targets
    return kinds


def read_compat_decompositions(path):
    """CJK compatibility ideographs -> their unified ideograph (canonical singletons)."""
    result = {}
    with open(need_file(path), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            decomposition = fields[5].split()
            if len(decomposition) == 1 and not decomposition[0].startswith("<"):
                u = int(fields[0], 16)
                if 0xF900 <= u <= 0xFAFF:
                    result[u] = [int(decomposition[0], 16)]
    return result


def read_compatibility_forms(path):
    """Characters whose decomposition, canonical or compatibility, is one character ->
    where following such one-character decompositions ends (ｱ to ア, ㊞ to 印, Å to Å).
    A form of a printable ASCII character or the space goes to its full-width form
    instead (﹙ and ︵ to （, ① to １, the no-break space to the ideographic space): the
    double-byte code pages hold that one, and ASCII would link every form of a sign
    to every other through one character."""
    single = {}
    with open(need_file(path), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            decomposition = [w for w in fields[5].split() if not w.startswith("<")]
            if len(decomposition) == 1:
                single[int(fields[0], 16)] = int(decomposition[0], 16)
    result = {}
    for u in single:
        v = u
        while v in single:
            v = single[v]
        if v == 0x20:
            v = 0x3000
        elif 0x21 <= v <= 0x7E:
            v += 0xFEE0
        if v != u and u >= 0x80:
            result[u] = [v]
    return result


def read_opencc(directory, names):
    """name -> {code point: [code points]}, single characters only, value order kept."""
    tool = shutil.which("opencc_dict")
    if tool is None:
        raise MissingInput("opencc_dict")
    result = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            source = need_file(os.path.join(directory, name + ".ocd2"))
            text = os.path.join(tmp, name + ".txt")
            subprocess.run([tool, "-i", source, "-o", text, "-f", "ocd2", "-t", "text"],
                           check=True, stdout=subprocess.DEVNULL)
            table = {}
            with open(text, encoding="utf-8") as f:
                for line in f:
                    key, _, values = line.rstrip("\n").partition("\t")
                    if len(key) != 1:
                        continue
                    targets = [ord(v) for v in values.split() if len(v) == 1]
                    if targets:
                        table[ord(key)] = targets
            result[name] = table
    return result


def read_icu_transliterations(chars):
    """ICU's Traditional-Simplified and Simplified-Traditional transforms (uconv, from
    icu-devtools), applied to each character alone: name -> {code point: [result]}."""
    tool = shutil.which("uconv")
    if tool is None:
        raise MissingInput("uconv")
    text = "".join(chr(u) + "\n" for u in chars).encode("utf-8")
    result = {}
    for name in ("Traditional-Simplified", "Simplified-Traditional"):
        out = subprocess.run([tool, "-f", "utf-8", "-t", "utf-8", "-x", name], input=text,
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
        lines = out.split("\n")
        if len(lines) < len(chars):
            raise SystemExit(f"uconv -x {name}: {len(lines)} lines for {len(chars)}")
        table = {}
        for u, line in zip(chars, lines):
            if len(line) == 1 and ord(line) != u:
                table[u] = [ord(line)]
        result["icu:" + name] = table
    return result


# ---------------------------------------------------------------------------
# Codes


def lead(code):
    return code >> 8


def trail(code):
    return code & 0xFF


def is_double(code):
    return code > 0xFF


def in_gb2312_layout(code):
    return is_double(code) and 0xA1 <= lead(code) <= 0xFE and 0xA1 <= trail(code) <= 0xFE


def is_pua(u):
    return 0xE000 <= u <= 0xF8FF


def is_big5_extension(code):
    return is_double(code) and (0xC6A1 <= code <= 0xC8FE or 0xFB <= lead(code) <= 0xFD)


def big5_extension_code(u):
    """The code that Big5's extensions (as HKSCS) give u, if it lies in the ranges
    that code page 950 leaves open: C6A1-C8FE and lead bytes FB-FD."""
    try:
        b = chr(u).encode("big5hkscs")
    except UnicodeEncodeError:
        return None
    if len(b) != 2:
        return None
    code = b[0] * 256 + b[1]
    return code if is_big5_extension(code) else None


def big5_extension_meaning(code):
    try:
        s = bytes([lead(code), trail(code)]).decode("big5hkscs")
    except UnicodeDecodeError:
        return None
    return ord(s) if len(s) == 1 else None


def entry(code):
    """A code as the table stores it: lead byte in the low half."""
    if is_double(code):
        return lead(code) | trail(code) << 8
    return code


# ---------------------------------------------------------------------------
# The table


class Builder:
    def __init__(self, cp932, cp936, cp950, variants):
        """variants: source name -> {code point: [variant code points, first first]}."""
        self.cp932, self.cp936, self.cp950 = cp932, cp936, cp950
        self.tables = variants
        self._graph = None

    # -- rows ---------------------------------------------------------------

    def rows(self):
        """The characters that get a row, ascending."""
        chars = set()
        # Every character of the three code pages in the layouts the columns use:
        # 936 in the GB2312 layout, 950 from lead byte A1, all of 932, and the single
        # bytes 0x80 and 0xFF that 936 and 950 decode.
        for code, u in self.cp936.decode.items():
            if in_gb2312_layout(code) or code in (0x80, 0xFF):
                chars.add(u)
        for code, u in self.cp950.decode.items():
            if (is_double(code) and lead(code) >= 0xA1) or code in (0x80, 0xFF):
                chars.add(u)
        chars.update(self.cp932.decode.values())
        # 镕 has only a code outside the layout (E9 46), yet has a row.
        chars.add(0x9555)
        # Characters that a best fit sends to a code of those layouts.
        for u, code in self.cp936.encode.items():
            if in_gb2312_layout(code):
                chars.add(u)
        for u, code in self.cp950.encode.items():
            if is_double(code) and lead(code) >= 0xA1:
                chars.add(u)
        for u, code in self.cp932.encode.items():
            if code >= 0x80:
                chars.add(u)
        # Characters that only fall back to ASCII (Â to A), where 936 has no best fit
        # and the fallback is not the question mark.
        for u in set(self.cp950.encode) | set(self.cp932.encode):
            if u < 0x80 or u in chars or u in self.cp936.encode:
                continue
            fallbacks = [cp.encode[u] for cp in (self.cp950, self.cp932) if u in cp.encode]
            if all(c < 0x80 and c != 0x3F for c in fallbacks):
                chars.add(u)
        # Two Latin-1 letters whose 936 best fit is ASCII have rows all the same; no
        # rule of the data tells them from their neighbours (see docs/codetable.md).
        chars.update((0xE2, 0xFD))
        return sorted(u for u in chars if u >= 0x80)

    # -- variants -----------------------------------------------------------

    def _lookup(self, source, u):
        return self.tables[source].get(u, [])

    def variants(self, u, order):
        """Variants of u from each source in `order`, first ones first, no repeats.
        A source named "A>B" takes A's variants and then B's variants of those."""
        seen = {u}
        result = []
        for source in order:
            if source == "any":
                candidates = self.linked(u)
            elif ">" in source:
                first, second = source.split(">")
                candidates = []
                for v in self._lookup(first, u):
                    candidates.extend(self._lookup(second, v))
            else:
                candidates = self._lookup(source, u)
            for v in candidates:
                if v not in seen:
                    seen.add(v)
                    result.append(v)
        return result

    def linked(self, u):
        """Everything reachable from u through any variant relation, nearest first."""
        if self._graph is None:
            graph = {}
            for table in self.tables.values():
                for a, targets in table.items():
                    for b in targets:
                        graph.setdefault(a, []).append(b)
                        graph.setdefault(b, []).append(a)
            self._graph = {k: sorted(set(v)) for k, v in graph.items()}
        seen = {u}
        frontier = [u]
        result = []
        while frontier:
            following = []
            for a in frontier:
                for b in self._graph.get(a, []):
                    if b not in seen:
                        seen.add(b)
                        result.append(b)
                        following.append(b)
            frontier = following
        return result

    # -- columns ------------------------------------------------------------

    def display_own(self, u):
        code = self.cp936.encode.get(u)
        if u == 0x9555:
            return 0xE946
        if code in (0x80, 0xFF):
            return code
        # The GB2312 layout, user rows AA-AF included, F8-FE not.
        if code is not None and in_gb2312_layout(code) and lead(code) <= 0xF7:
            return code
        return None

    DISPLAY_ORDER = [
        "TSCharacters", "kSimplifiedVariant",
        "JPVariantsRev", "JPShinjitaiCharacters",
        "JPVariantsRev>TSCharacters", "JPShinjitaiCharacters>TSCharacters",
        "HKVariantsRev", "TWVariantsRev",
        "kZVariant", "compat", "forms", "kSemanticVariant", "kSpecializedSemanticVariant",
        "icu:Traditional-Simplified", "any",
    ]

    def extension_meaning(self, u):
        """For code page 950's private use of the extension codes C6A1-C8FE
        (U+F6B1-F848), the character that the extension code stands for."""
        if 0xF6B1 <= u <= 0xF848:
            return big5_extension_meaning(self.cp950.encode.get(u, 0))
        return None

    def weak_variants(self, u, order):
        """Variants of u from `order`, each with whether only "any" links it to u."""
        strong = self.variants(u, [source for source in order if source != "any"])
        found = self.variants(u, order)
        return [(v, k >= len(strong)) for k, v in enumerate(found)]

    # Characters whose reader's form is a variant that the order above reaches too late:
    # kSemanticVariant would show 妳 as 奶 and 牠 as 他. Putting a source first instead
    # would move others (栢 煖 櫂 敁 would show as 孛 娠 掉 拈), so only these are named.
    READERS_FORMS = {
        0x59B3: 0x4F60,  # 妳 shows as 你
        0x7260: 0x5B83,  # 牠 shows as 它
    }

    def display_candidates(self, u):
        """The display codes u may take, best first, no repeats, each as (code, weak):
        weak where only the "any" relation links it to u."""
        seen = set()
        meaning = self.extension_meaning(u)
        firsts = [] if meaning is None else [(meaning, False)]
        firsts.append((u, False))
        if u in self.READERS_FORMS:
            firsts.append((self.READERS_FORMS[u], False))
        for v, weak in firsts + self.weak_variants(u, self.DISPLAY_ORDER):
            code = self.display_own(v)
            if code is not None and code not in seen:
                seen.add(code)
                yield code, weak

    def display_exact(self, u):
        """u's display code where code page 936 maps u and that code to each other."""
        code = self.display_own(u)
        return code if code is not None and self.cp936.decode.get(code) == u else None

    def game_own(self, u, fallback=True):
        code = self.cp950.encode.get(u)
        if code is None:
            return None
        if code < 0x80:
            # Fallbacks into ASCII letters only (À to A); ¡ to ! is not one.
            return code if fallback and chr(code).isalpha() else None
        if code in (0x80, 0xFF):
            return code
        if is_double(code) and lead(code) >= 0xA1:
            # 950's user-defined area FA-FE is not the game's.
            if is_pua(u) and lead(code) in (0xFA, 0xFE):
                return None
            return code
        return None

    GAME_ORDER = [
        "STCharacters", "kTraditionalVariant",
        "JPVariantsRev", "JPShinjitaiCharacters",
        "HKVariantsRev", "TWVariantsRev",
        "kZVariant", "compat", "forms", "kSemanticVariant", "kSpecializedSemanticVariant",
        "icu:Simplified-Traditional", "any",
    ]

    def game_candidates(self, u):
        """The game codes u may take, best first, no repeats, each as (code, weak)."""
        seen = set()
        found = [(self.game_own(u), False)]
        found += [(self.game_own(v, fallback=False), weak)
                  for v, weak in self.weak_variants(u, self.GAME_ORDER)]
        found.append((big5_extension_code(u), False))
        for code, weak in found:
            if code is not None and code not in seen:
                seen.add(code)
                yield code, weak

    def game_exact(self, u):
        """u's game code where code page 950 maps u and that code to each other."""
        code = self.game_own(u)
        return code if code is not None and self.cp950.decode.get(code) == u else None

    def jis_own(self, u, fallback=True):
        code = self.cp932.encode.get(u)
        if code is None or code == 0x3F:
            return None
        if code < 0x80 and not fallback:
            return None
        return code

    JIS_ORDER = [
        "kTraditionalVariant", "STCharacters",
        "JPVariants", "JPShinjitaiCharacters",
        "HKVariantsRev", "TWVariantsRev",
        "kZVariant", "compat", "forms", "kSemanticVariant", "kSpecializedSemanticVariant",
        "kSimplifiedVariant", "TSCharacters", "any",
    ]

    def jis_code(self, u):
        meaning = self.extension_meaning(u)
        if meaning is not None:
            code = self.jis_own(meaning, fallback=False)
            if code is not None:
                return code
        code = self.jis_own(u)
        if code is not None:
            return code
        for v in self.variants(u, self.JIS_ORDER):
            code = self.jis_own(v, fallback=False)
            if code is not None:
                return code
        return FILLER

    def build(self):
        """The table as the candidates alone give it, the table after the reading rule,
        and the rule's exceptions."""
        rows = self.rows()
        display_choices = [self.display_candidates(u) for u in rows]
        game_choices = [self.game_candidates(u) for u in rows]
        display = [next(c, (FILLER, False))[0] for c in display_choices]
        game = [next(c, (FILLER, False))[0] for c in game_choices]
        jis = [entry(self.jis_code(u)) for u in rows]
        before = Table(rows, display, game, jis)
        exceptions = self.settle(rows, display, game, display_choices, game_choices,
                                 {r for r, *_ in EXAMPLE_ROWS})
        return before, Table(rows, display, game, jis), exceptions

    def settle(self, rows, display, game, display_choices, game_choices, fixed):
        """The reading rule: a character that both code pages hold converts to itself.

        A lookup takes the first usable row holding a code, so an entry that is not its
        row's exact code must not make its row the first usable holder of a code that a
        later row holds exactly, with another counterpart. Such an entry gives way to the
        row's next candidate that is not weak (the rest of its iterator of (code, weak)
        in display_choices or game_choices), or to the filler, until no entry does: a
        row that loses the form a reader expects does not fall back on a character
        linked to it only through "any" (縴 would become 砌). Entries that only fill a
        filler, or that agree with the exact row, stay. The rows in `fixed` keep their
        entries whatever they capture: those come back as exceptions, each as (column,
        code, capturing row, exact row). Codes are ints here, lead byte high; display
        and game are changed in place."""
        checks = []
        for column, exact_of, key, value, choices in (
                ("game", self.game_exact, game, display, game_choices),
                ("display", self.display_exact, display, game, display_choices)):
            holders = {}
            for s, u in enumerate(rows):
                code = exact_of(u)
                if code is not None:
                    holders[code] = s
            checks.append((column, holders, key, value, choices))
        exceptions = set()
        while True:
            moved = False
            for column, holders, key, value, choices in checks:
                first = {}
                for r, k in enumerate(key):
                    if value[r] != FILLER and k not in first:
                        first[k] = r
                for code, s in holders.items():
                    r = first.get(code)
                    if r is None or r >= s or value[s] == FILLER or value[r] == value[s]:
                        continue
                    if r in fixed:
                        exceptions.add((column, code, r, s))
                        continue
                    key[r] = next((c for c, weak in choices[r] if not weak), FILLER)
                    moved = True
            if not moved:
                return sorted(exceptions)


class Table:
    """Rows and the three columns as stored: each entry lead byte low."""

    def __init__(self, rows, display, game, jis):
        self.rows = rows
        self.display = [entry(c) for c in display]
        self.game = [entry(c) for c in game]
        self.jis = list(jis)

    def to_bytes(self):
        data = struct.pack("<I", len(self.rows))
        for column in (self.display, self.game, self.jis):
            data += struct.pack(f"<{len(column)}H", *column)
        return data


# ---------------------------------------------------------------------------
# Figures


def first_usable(keys, values):
    """code -> what a lookup returns: the first non-filler counterpart, else filler."""
    result = {}
    for k, v in zip(keys, values):
        if result.get(k, FILLER) == FILLER:
            result[k] = v
    return result


def figures(table):
    rows, display, game, jis = table.rows, table.display, table.game, table.jis
    def single(col):
        return sum(1 for e in col if e != FILLER and e >> 8 == 0)

    def repeats(col):
        counts = Counter(e for e in col if e != FILLER)
        return len(counts), sum(1 for n in counts.values() if n > 1), max(counts.values())

    def first_byte(e):
        return e & 0xFF

    def second_byte(e):
        return e >> 8

    f = {"rows": len(rows)}
    d_distinct, d_rep, d_max = repeats(display)
    g_distinct, g_rep, g_max = repeats(game)
    f["display filler"] = display.count(FILLER)
    f["display single-byte"] = single(display)
    f["display outside GB2312 layout"] = sum(
        1 for e in display if e != FILLER and second_byte(e) != 0
        and not (0xA1 <= first_byte(e) <= 0xFE and 0xA1 <= second_byte(e) <= 0xFE))
    f["display user rows AA-AF/F8-FE"] = sum(
        1 for e in display if e != FILLER and second_byte(e) != 0
        and (0xAA <= first_byte(e) <= 0xAF or 0xF8 <= first_byte(e) <= 0xFE))
    f["display distinct codes"] = d_distinct
    f["display codes in >1 row"] = d_rep
    f["display most rows of one code"] = d_max
    f["game filler"] = game.count(FILLER)
    f["game single-byte"] = single(game)
    f["game extension C6A1-C8FE/FB-FD"] = sum(
        1 for e in game if e != FILLER and second_byte(e) != 0
        and is_big5_extension(first_byte(e) << 8 | second_byte(e)))
    f["game distinct codes"] = g_distinct
    f["game codes in >1 row"] = g_rep
    f["game most rows of one code"] = g_max
    f["jis filler"] = jis.count(FILLER)
    f["jis single-byte"] = single(jis)
    f["jis user area F0-F9"] = sum(
        1 for e in jis if e != FILLER and second_byte(e) != 0 and 0xF0 <= first_byte(e) <= 0xF9)
    to_display = first_usable(game, display)
    to_game = first_usable(display, game)
    g80 = [c for c in to_display if c != FILLER and first_byte(c) >= 0x80]
    d80 = [c for c in to_game if c != FILLER and first_byte(c) >= 0x80]
    f["game codes >=80: distinct"] = len(g80)
    f["game codes >=80: usable display"] = sum(1 for c in g80 if to_display[c] != FILLER)
    f["game codes >=80: to 3F 3F"] = sum(1 for c in g80 if to_display[c] == FILLER)
    f["display codes >=80: distinct"] = len(d80)
    f["display codes >=80: usable game"] = sum(1 for c in d80 if to_game[c] != FILLER)
    f["display codes >=80: to 3F 3F"] = sum(1 for c in d80 if to_game[c] == FILLER)
    return f


# Rows whose three entries are fixed: (row, character, display, game, jis), each code
# as its bytes in text order; None is the filler.
EXAMPLE_ROWS = [
    (21, 0x00C0, "A8 A4", "41", "41"),
    (1000, 0x4E3E, "BE D9", "C1 7C", "9D A8"),
    (1028, 0x4E62, None, None, "9B A4"),
    (2088, 0x53D1, "B7 A2", "B5 6F", "E1 A2"),
    (8001, 0x7132, None, "DA 61", None),
    (16456, 0x9AEE, "B7 A2", "BE 76", "E9 9B"),
]


def fixed_properties_broken(table):
    """What the table must hold whatever the column rules; a list of what does not."""
    rows, display, game, jis = table.rows, table.display, table.game, table.jis
    broken = []
    if len(rows) != ROW_COUNT or rows[0] != 0x80 or rows[-1] != 0xFFE5:
        broken.append(f"{len(rows)} rows from U+{rows[0]:04X} to U+{rows[-1]:04X}")
        return broken
    pua = [r for r, u in enumerate(rows) if is_pua(u)]
    if (pua[0], pua[-1], len(pua)) != (17350, 19779, 2430):
        broken.append(f"private use at rows {pua[0]} to {pua[-1]}")
    for r, u, *codes in EXAMPLE_ROWS:
        want = [FILLER if c is None else entry(int(c.replace(" ", ""), 16)) for c in codes]
        got = [display[r], game[r], jis[r]]
        if rows[r] != u or got != want:
            broken.append(f"row {r} is U+{rows[r]:04X} " + " ".join(f"{e:04X}" for e in got))
    for r in range(ROW_COUNT):
        entries = (display[r], game[r], jis[r])
        if any(e & 0xFF == 0 for e in entries) or all(e == FILLER for e in entries):
            broken.append(f"row {r} (U+{rows[r]:04X}) holds " + " ".join(f"{e:04X}" for e in entries))
    first = next(r for r in range(ROW_COUNT) if display[r] == 0xA2B7 and game[r] != FILLER)
    if first != 2088:
        broken.append(f"the first usable row of display B7 A2 is {first}")
    # A byte of 80 or more alone in a game text would take the next byte as its second.
    # Only codes whose first byte is 80 or more are ever looked up (not the filler).
    for code, found in first_usable(display, game).items():
        if code & 0xFF >= 0x80 and 0x80 <= found <= 0xFF:
            broken.append(f"display {code:04X} converts to the lone byte {found:02X}")
    return broken


def print_figures(before, after, out):
    width = max(len(k) for k in TARGET)
    print(f"{'figure':<{width}}  {'target':>7}  {'before':>7}  {'after':>7}  {'diff':>6}",
          file=out)
    for key, target in TARGET.items():
        print(f"{key:<{width}}  {target:>7}  {before[key]:>7}  {after[key]:>7}"
              f"  {after[key] - target:>+6}", file=out)


# ---------------------------------------------------------------------------
# Quality: what a reader sees


def character(cp, e):
    """The character that a stored entry stands for in code page cp, or None."""
    code = trail_first(e)
    return cp.decode.get(code)


def trail_first(e):
    """A stored entry (lead byte low) as a code (lead byte high)."""
    return (e & 0xFF) << 8 | e >> 8 if e >> 8 else e


def quality(table, cp936, cp950, simplified, traditional):
    """How Big5's ideographs show and GB2312's hanzi are saved, and which round trips
    come back exact. simplified: code point -> the set of its standard forms.

    A shown ideograph is right as itself or a standard simplified form. A typed hanzi is
    right only as its standard traditional form (`traditional`: code point -> the one
    form) where Big5 holds it, else as itself: 与 saved as Big5's rare 与 and not as 與
    leaves a simplified form in the game's text, and so does 于 for 於, though 于 is also
    a traditional character."""
    to_display = first_usable(table.game, table.display)
    to_game = first_usable(table.display, table.game)
    report = []

    def held(cp, v):
        code = cp.encode.get(v)
        return code is not None and is_double(code) and cp.decode.get(code) == v

    def right_forms(u, other, forms, saved):
        if saved:
            # 后 is a traditional character too, but 後 is what a text means by it alone.
            wanted = forms.get(u, u)
            return {wanted} if held(other, wanted) else {u}
        return forms.get(u, set()) | {u}

    def tally(name, codes, own, other, lookup, back, forms, saved):
        same = another = filler = unheld = exact = 0
        for code in codes:
            u = own.decode.get(code)
            found = lookup.get(entry(code))
            if found is None:
                unheld += 1
                continue
            if found == FILLER:
                filler += 1
                continue
            v = character(other, found)
            if v in right_forms(u, other, forms, saved):
                same += 1
            else:
                another += 1
            if back.get(found) == entry(code):
                exact += 1
        report.append((name, len(codes), same, another, filler, unheld, exact))

    def block(cp, first, last, trails=range(0x40, 0xFF)):
        return [c for c in sorted(cp.decode) if first <= c <= last and trail(c) in trails]

    tally("Big5 level 1 (A440-C67E) shown", block(cp950, 0xA440, 0xC67E), cp950, cp936,
          to_display, to_game, simplified, False)
    tally("Big5 level 2 (C940-F9D5) shown", block(cp950, 0xC940, 0xF9D5), cp950, cp936,
          to_display, to_game, simplified, False)
    tally("GB2312 level 1 (B0A1-D7F9) saved", block(cp936, 0xB0A1, 0xD7F9, range(0xA1, 0xFF)), cp936, cp950,
          to_game, to_display, traditional, True)
    tally("GB2312 level 2 (D8A1-F7FE) saved", block(cp936, 0xD8A1, 0xF7FE, range(0xA1, 0xFF)), cp936, cp950,
          to_game, to_display, traditional, True)

    both = shown = saved = 0
    for u in table.rows:
        g, d = cp950.encode.get(u), cp936.encode.get(u)
        if is_pua(u) or g is None or d is None or not is_double(g) or not in_gb2312_layout(d):
            continue
        if cp950.decode.get(g) != u or cp936.decode.get(d) != u:
            continue
        both += 1
        shown += to_display.get(entry(g)) == entry(d)
        saved += to_game.get(entry(d)) == entry(g)
    return report, (both, shown, saved)


def print_quality(before, after, out):
    print("\nquality: each ideograph shown as itself or its standard simplified form (each "
          "hanzi saved as its standard traditional form where Big5 holds it, else as itself) "
          "/ as another character / as filler / held by no row; exact = its round trip comes "
          "back as the same code", file=out)
    width = max(len(line[0]) for line in after[0])
    print(f"{'':<{width}}  {'codes':>5}  {'':>6}{'right':>7}  {'other':>6}  {'filler':>6}"
          f"  {'no row':>6}  {'exact':>6}", file=out)
    for label, report in (("before", before[0]), ("after", after[0])):
        for name, total, same, another, filler, unheld, exact in report:
            print(f"{name:<{width}}  {total:>5}  {label:>6}{same:>7}  {another:>6}  {filler:>6}"
                  f"  {unheld:>6}  {exact:>6}", file=out)
    for label, (both, shown, saved) in (("before", before[1]), ("after", after[1])):
        print(f"characters both code pages hold exactly: {both}; {label}: {both - shown} do "
              f"not show as themselves, {both - saved} are not saved as themselves", file=out)


def print_exceptions(exceptions, rows, out):
    for column, code, r, s in exceptions:
        print(f"exception: {column} {code >> 8:02X} {code & 0xFF:02X} is held exactly by "
              f"U+{rows[s]:04X} (row {s}) and taken by U+{rows[r]:04X} (row {r}), an "
              f"example row", file=out)


# ---------------------------------------------------------------------------


def default_unihan():
    for name in ("Unihan_Variants.txt", "Unihan_Variants.txt.bz2"):
        path = os.path.join("/usr/share/unicode", name)
        if os.path.isfile(path):
            return path
    return "/usr/share/unicode/Unihan_Variants.txt.bz2"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bestfit", default=os.path.join(REPO, "..", "shared", "data", "bestfit"),
                        help="folder of bestfit932.txt, bestfit936.txt, bestfit950.txt")
    parser.add_argument("--unicode", default="/usr/share/unicode",
                        help="folder of UnicodeData.txt")
    parser.add_argument("--unihan", default=default_unihan(), help="Unihan_Variants.txt(.bz2)")
    parser.add_argument("--opencc", default="/usr/share/opencc", help="folder of OpenCC's .ocd2")
    parser.add_argument("--out", default=os.path.join(REPO, "resources", "codetable.bin"))
    parser.add_argument("--check", metavar="FILE",
                        help="write nothing; exit 1 unless FILE holds exactly the table built")
    parser.add_argument("--quiet", action="store_true",
                        help="do not print the figures and the quality report")
    args = parser.parse_args()

    try:
        cp932, cp936, cp950 = (CodePage(os.path.join(args.bestfit, f"bestfit{n}.txt"))
                               for n in (932, 936, 950))
        variants = read_unihan_variants(need_file(args.unihan))
        variants["compat"] = read_compat_decompositions(
            os.path.join(args.unicode, "UnicodeData.txt"))
        variants["forms"] = read_compatibility_forms(
            os.path.join(args.unicode, "UnicodeData.txt"))
        variants.update(read_opencc(args.opencc, [
            "STCharacters", "TSCharacters", "JPVariants", "JPVariantsRev",
            "JPShinjitaiCharacters", "HKVariants", "HKVariantsRev", "TWVariants",
            "TWVariantsRev"]))
        "x".encode("big5hkscs")
        rows = Builder(cp932, cp936, cp950, variants).rows()
        chars = set(rows)
        for table in list(variants.values()):
            for u, targets in table.items():
                chars.add(u)
                chars.update(targets)
        variants.update(read_icu_transliterations(sorted(chars)))
    except MissingInput as e:
        print(f"make_codetable: input missing: {e}", file=sys.stderr)
        return SKIP_EXIT
    except LookupError:
        print("make_codetable: input missing: Python's big5hkscs codec", file=sys.stderr)
        return SKIP_EXIT

    before, after, exceptions = Builder(cp932, cp936, cp950, variants).build()
    broken = fixed_properties_broken(after)
    if broken:
        for line in broken:
            print(f"make_codetable: {line}", file=sys.stderr)
        return 1
    data = after.to_bytes()
    if not args.quiet:
        print_figures(figures(before), figures(after), sys.stdout)
        forms = [standard_forms(variants, "TSCharacters", "kSimplifiedVariant"),
                 standard_traditional(variants)]
        print_quality(quality(before, cp936, cp950, *forms),
                      quality(after, cp936, cp950, *forms), sys.stdout)
        print_exceptions(exceptions, after.rows, sys.stdout)
    if args.check:
        return check(args.check, data, after.rows)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


def standard_forms(variants, *sources):
    """code point -> the forms that the given sources name for it."""
    forms = {}
    for source in sources:
        for u, targets in variants[source].items():
            forms.setdefault(u, set()).update(targets)
    return forms


def standard_traditional(variants):
    """code point -> its standard traditional form: what OpenCC's s2tw makes of it alone,
    the first form of STCharacters in Taiwan's variant (里 裏 裡, 后 後, 面 面)."""
    tw = variants["TWVariants"]
    return {u: tw.get(forms[0], forms)[0] for u, forms in variants["STCharacters"].items()}


def check(path, data, rows):
    with open(path, "rb") as f:
        committed = f.read()
    if committed == data:
        print(f"{path}: the same {len(data)} bytes as built")
        return 0
    print(f"{path}: {len(committed)} bytes, built {len(data)}; they differ", file=sys.stderr)
    for offset in range(4, min(len(committed), len(data)) - 1, 2):
        if committed[offset:offset + 2] != data[offset:offset + 2]:
            column, row = divmod((offset - 4) // 2, ROW_COUNT)
            name = ("DisplayCodes", "GameCodes", "JisCodes")[column]
            print(f"first difference: {name}[{row}] (U+{rows[row]:04X}): file "
                  f"{committed[offset:offset + 2].hex(' ')}, built {data[offset:offset + 2].hex(' ')}",
                  file=sys.stderr)
            break
    return 1


if __name__ == "__main__":
    sys.exit(main())
