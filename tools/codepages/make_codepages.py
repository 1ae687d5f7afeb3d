#!/usr/bin/env python3
"""Builds the compiled-in code pages (resources/codepages.bin) from public code-page data.

Two code pages, in this order: 936 (GBK, the display code) and 950 (Big5, the game
code), each read from its Windows table (the MBTABLE and DBCSTABLE sections of
bestfit936.txt and bestfit950.txt). For each the file holds the decoding table (code
-> Unicode) and the exact encoding table (Unicode -> code), which is the inverse of
the decoding table and nothing else: a character is encoded only to a code that
decodes back to it. The best fits of the WCTABLE sections (such as A for À) are never
taken; WCTABLE only picks between two codes that both decode to one character (Big5
has ten such characters: eight box-drawing signs and 十, 卅).

Reading rules that the tables carry:
  - a byte below 0x80 is the same code point in both code pages (checked);
  - a byte of 0x81 to 0xFE is a lead byte; 0x80 and 0xFF stand alone (MBTABLE);
  - after a lead byte, any byte of 40-7E or 80-FE is its second byte, even where the
    pair is no character (the pair then reads as one U+FFFD); any other byte after a
    lead byte leaves the lead byte alone (one U+FFFD) and stands by itself;
  - a character that the code page cannot hold is refused, except a default-ignorable
    code point (Unicode's Default_Ignorable_Code_Point: soft hyphen, zero-width space,
    variation selectors, byte-order mark...), which is left out of the bytes, as the
    programs have always done.

Layout, all numbers little-endian: the magic "MSGCODEP", u32 number of code pages
(2), u32 0; then per code page:
  u32 code page number, u32 page count P;
  decode rows: 127 rows x 256 u16. Row 0 is indexed by a single byte: the code point
    of a byte that stands alone, 0 for a lead byte. Row L - 0x80 (L = 0x81..0xFE) is
    indexed by the byte after lead byte L: the code point of the pair, 0xFFFD for a
    pair that is no character, 0 for a byte that cannot be a second byte;
  encode index: 0x1100 u16, one per 256 code points of U+0000..U+10FFFF: the number
    of the page that holds their codes;
  encode pages: P x 256 u16. Page 0 is all 0. An entry is the code in the form
    first byte + 256 x second byte (a single byte has second byte 0), 0 when the
    character has no code, 0xFFFF when it is left out.
Every lookup is one or two array reads. Identical pages are stored once.

Inputs (a missing one exits with SKIP_EXIT so that a test can report it as skipped):
  <repo>/../shared/data/bestfit/bestfit{936,950}.txt    decoding tables
  /usr/share/unicode/DerivedCoreProperties.txt           package unicode-data

Deterministic: the same inputs give the same bytes.
"""

import argparse
import os
import re
import struct
import sys

SKIP_EXIT = 77
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

CODE_PAGES = (936, 950)
MAGIC = b"MSGCODEP"
DECODE_ROWS = 127
INDEX_ENTRIES = 0x110000 >> 8
REPLACEMENT = 0xFFFD
LEFT_OUT = 0xFFFF
LEAD_BYTES = range(0x81, 0xFF)
SECOND_BYTES = frozenset(list(range(0x40, 0x7F)) + list(range(0x80, 0xFF)))


class MissingInput(Exception):
    pass


def read_lines(path):
    if not os.path.exists(path):
        raise MissingInput(path)
    with open(path, encoding="latin-1") as f:
        return f.readlines()


def read_code_page(path):
    """(single bytes {byte: code point}, pairs {(lead, second): code point},
    best fits {code point: code}) of one bestfit file."""
    single, pairs, best = {}, {}, {}
    section, lead = None, None
    for raw in read_lines(path):
        words = raw.split(";", 1)[0].split()
        if not words:
            continue
        head = words[0]
        if head in ("CODEPAGE", "CPINFO", "ENDCODEPAGE", "DBCSRANGE"):
            section = "range" if head == "DBCSRANGE" else None
            continue
        if head == "MBTABLE":
            section = "mb"
            continue
        if head == "WCTABLE":
            section = "wc"
            continue
        if head == "DBCSTABLE":
            section = "dbcs"
            lead = int(re.search(r"LeadByte = (0x[0-9a-fA-F]+)", raw).group(1), 16)
            continue
        a, b = int(words[0], 16), int(words[1], 16)
        if section == "mb":
            single[a] = b
        elif section == "dbcs":
            pairs[(lead, a)] = b
        elif section == "wc":
            best[a] = b
        elif section == "range":
            if (a, b) != (LEAD_BYTES.start, LEAD_BYTES.stop - 1):
                raise ValueError(f"{path}: lead bytes {a:#x}-{b:#x}")
    return single, pairs, best


def read_default_ignorable(path):
    result = set()
    for raw in read_lines(path):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        codes, prop = (x.strip() for x in line.split(";"))
        if prop != "Default_Ignorable_Code_Point":
            continue
        first, _, last = codes.partition("..")
        result.update(range(int(first, 16), int(last or first, 16) + 1))
    return result


def entry_of(code_bytes):
    return code_bytes[0] | (code_bytes[1] << 8 if len(code_bytes) == 2 else 0)


def build(number, single, pairs, best, ignorable):
    """The bytes of one code page's section."""
    for b in range(0x80):
        if single.get(b) != b:
            raise ValueError(f"cp{number}: byte {b:#x} is not U+{b:04X}")
    decode = [[0] * 256 for _ in range(DECODE_ROWS)]
    codes_of = {}
    for b, u in single.items():
        if b in LEAD_BYTES:
            raise ValueError(f"cp{number}: lead byte {b:#x} stands alone")
        decode[0][b] = u
        if b >= 0x80:
            codes_of.setdefault(u, []).append(bytes([b]))
    for lead in LEAD_BYTES:
        for second in SECOND_BYTES:
            decode[lead - 0x80][second] = REPLACEMENT
    for (lead, second), u in pairs.items():
        if lead not in LEAD_BYTES or second not in SECOND_BYTES:
            raise ValueError(f"cp{number}: code {lead:02x} {second:02x} outside the ranges")
        if u in (0, REPLACEMENT, LEFT_OUT) or 0xD800 <= u <= 0xDFFF:
            raise ValueError(f"cp{number}: code {lead:02x} {second:02x} decodes to {u:#x}")
        decode[lead - 0x80][second] = u
        codes_of.setdefault(u, []).append(bytes([lead, second]))

    encode = [0] * 0x110000
    for u, codes in codes_of.items():
        if u < 0x80:
            continue  # the byte itself, never through the table
        if len(codes) > 1:
            chosen = best.get(u)
            exact = [c for c in codes if int(c.hex(), 16) == chosen]  # lead byte first
            if len(exact) != 1:
                raise ValueError(f"cp{number}: U+{u:04X} has codes {codes} and no choice")
            codes = exact
        encode[u] = entry_of(codes[0])
    for u in ignorable:
        if encode[u] == 0:
            encode[u] = LEFT_OUT

    pages, index, page_numbers = [bytes(512)], [], {bytes(512): 0}
    for start in range(0, 0x110000, 256):
        page = struct.pack("<256H", *encode[start:start + 256])
        if page not in page_numbers:
            page_numbers[page] = len(pages)
            pages.append(page)
        index.append(page_numbers[page])
    out = bytearray(struct.pack("<II", number, len(pages)))
    for row in decode:
        out += struct.pack("<256H", *row)
    out += struct.pack(f"<{INDEX_ENTRIES}H", *index)
    for page in pages:
        out += page
    return bytes(out), len(pages), sum(1 for e in encode if e not in (0, LEFT_OUT))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bestfit", default=os.path.join(REPO, "..", "shared", "data", "bestfit"),
                        help="folder of bestfit936.txt and bestfit950.txt")
    parser.add_argument("--unicode", default="/usr/share/unicode",
                        help="folder of DerivedCoreProperties.txt")
    parser.add_argument("--out", default=os.path.join(REPO, "resources", "codepages.bin"))
    parser.add_argument("--check", metavar="FILE",
                        help="write nothing; exit 1 unless FILE holds exactly the bytes built")
    parser.add_argument("--quiet", action="store_true", help="do not print the figures")
    args = parser.parse_args()

    try:
        ignorable = read_default_ignorable(
            os.path.join(args.unicode, "DerivedCoreProperties.txt"))
        tables = [(n, *read_code_page(os.path.join(args.bestfit, f"bestfit{n}.txt")))
                  for n in CODE_PAGES]
    except MissingInput as e:
        print(f"make_codepages: input missing: {e}", file=sys.stderr)
        return SKIP_EXIT

    data = bytearray(MAGIC + struct.pack("<II", len(CODE_PAGES), 0))
    for number, single, pairs, best in tables:
        section, page_count, encodable = build(number, single, pairs, best, ignorable)
        data += section
        if not args.quiet:
            print(f"cp{number}: {len(pairs)} two-byte codes, {encodable} characters "
                  f"encodable, {page_count} encode pages, {len(section)} bytes")
    data = bytes(data)

    if args.check:
        with open(args.check, "rb") as f:
            committed = f.read()
        if committed == data:
            print(f"{args.check}: the same {len(data)} bytes as built")
            return 0
        print(f"{args.check}: {len(committed)} bytes, built {len(data)}; they differ",
              file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
