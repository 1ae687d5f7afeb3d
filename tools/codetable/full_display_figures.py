#!/usr/bin/env python3
"""Prints what the full display mode changes, as msgtool shows and saves it.

Runs `msgtool convert` once per direction and mode over every code of a block, one
code a line, so the figures are those of the programs as built (the compiled-in
table and code pages), not of a model of them:

- Big5 level-1 (A440-C67E) and level-2 (C940-F9D5) ideographs, and every two-byte
  code with a lead byte of 81 or more: how many show as `??`, with and without
  --full, and which codes still do with it.
- GBK's two-byte characters (GB2312 level 1 and 2, and the ideographs outside the
  GB2312 layout): how many a user cannot save, that is whose game text is `??` or
  the display bytes themselves (no row holds them, which Save refuses).

Usage: full_display_figures.py [MSGTOOL]   (default build/release/src/msgtool/msgtool)
"""
import subprocess
import sys

TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))


def convert(msgtool, to, codes, full):
    # --lossy: a display code that no row holds comes out as its own bytes, to be
    # counted, where convert would refuse it.
    args = ([msgtool, "convert", "--to", to] + (["--full"] if full else ["--table"])
            + (["--lossy"] if to == "game" else []))
    out = subprocess.run(args, input=b"\n".join(codes), capture_output=True, check=True).stdout
    lines = out.split(b"\n")
    assert len(lines) == len(codes), "a code did not convert to one line"
    return lines


def big5_block(first, last):
    return [bytes([lead, trail]) for lead in range(first >> 8, (last >> 8) + 1) for trail in TRAILS
            if first <= (lead << 8 | trail) <= last]


def gbk_codes():
    """Every two-byte code that code page 936 decodes, by Python's gbk codec."""
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            code = bytes([lead, trail])
            try:
                yield code, code.decode("gbk")
            except UnicodeDecodeError:
                pass


def main():
    msgtool = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/msgtool/msgtool"

    print("Shown as ??            codes   table    full")
    blocks = [("Big5 level 1 A440-C67E", big5_block(0xA440, 0xC67E)),
              ("Big5 level 2 C940-F9D5", big5_block(0xC940, 0xF9D5)),
              ("all two-byte codes", big5_block(0x8140, 0xFEFE))]
    for name, codes in blocks:
        table = convert(msgtool, "display", codes, False)
        full = convert(msgtool, "display", codes, True)
        still = [c for c, s in zip(codes, full) if s == b"??"]
        print(f"{name:22} {len(codes):6,} {sum(s == b'??' for s in table):7,} {len(still):7,}")
    by_lead = {}  # of the last block, every code
    for code in still:
        by_lead[code[0]] = by_lead.get(code[0], 0) + 1
    print("  still ?? with --full, by lead byte:",
          ", ".join(f"{lead:02X}: {n}" for lead, n in sorted(by_lead.items())))

    print("Cannot be saved         codes   table    full")
    groups = {"GB2312 level 1": [], "GB2312 level 2": [], "GBK ideographs beyond": []}
    for code, char in gbk_codes():
        value = code[0] << 8 | code[1]
        in_layout = code[0] >= 0xA1 and code[1] >= 0xA1  # the GB2312 layout, user rows too
        if in_layout and 0xB0A1 <= value <= 0xD7F9:
            groups["GB2312 level 1"].append(code)
        elif in_layout and 0xD8A1 <= value <= 0xF7FE:
            groups["GB2312 level 2"].append(code)
        elif not in_layout and "\u4e00" <= char <= "\u9fff":
            groups["GBK ideographs beyond"].append(code)
    for name, codes in groups.items():
        counts = []
        for full in (False, True):
            games = convert(msgtool, "game", codes, full)
            counts.append(sum(g == b"??" or g == c for c, g in zip(codes, games)))
        print(f"{name:22} {len(codes):6,} {counts[0]:7,} {counts[1]:7,}")


if __name__ == "__main__":
    main()
