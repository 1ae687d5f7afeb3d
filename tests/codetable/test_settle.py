"""The generator's reading rule on a few rows: an entry that makes its row capture a
code that a later row holds exactly, with another counterpart, gives way; entries
that agree with the exact row, or only fill a filler, stay."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "codetable"))
import make_codetable as m  # noqa: E402

F = m.FILLER


def code_page(exact, best_fit):
    """exact: {character: code} mapped both ways; best_fit: {character: code} one way."""
    cp = object.__new__(m.CodePage)
    cp.decode = {code: u for u, code in exact.items()}
    cp.encode = {**exact, **best_fit}
    return cp


# Characters in code point order, each with its display and game candidates, best
# first; a candidate in a tuple is weak (linked only through "any").
ROWS = [
    # ㈦: its own GBK code; code page 950's best fit gives it 七's code.
    (0x3226, [0xA2E5], [0xA443]),
    # 七
    (0x4E03, [0xC6DF], [0xA443]),
    # 发, game 發 through a variant; 發, display 发 through a variant: one counterpart.
    (0x53D1, [0xB7A2], [0xB56F]),
    (0x767C, [0xB7A2], [0xB56F]),
    # 佔 takes 焲's game code through a variant; 焲 has no display code to shadow.
    (0x4F54, [0xD5BC], [0xDA61]),
    (0x7132, [], [0xDA61]),
    # ﹐: both display candidates are codes that later rows hold exactly.
    (0xFE50, [0xA3AC, 0xA3BB], [0xA14E]),
    (0xFF0C, [0xA3AC], [0xA141]),
    (0xFF1B, [0xA3BB], [0xA147]),
    # 儓 takes 台's display code; its next candidate shadows nothing.
    (0x5113, [0xCCA8, 0xE0E0], [0xF5E8]),
    (0x53F0, [0xCCA8], [0xA578]),
    # 縴 takes 纤's display code; its next candidate, 砌, is weak.
    (0x7E34, [0xCFCB, (0xC6F6,)], [0xC164]),
    (0x7EA4, [0xCFCB], [0xC5D6]),
    # 殭 fills a filler with a weak candidate, shadowing nothing: it stays.
    (0x6B6D, [(0xBDA9,)], [0xC5E3]),
]
ROWS.sort()
GBK = {0x3226: 0xA2E5, 0x4E03: 0xC6DF, 0x53D1: 0xB7A2, 0x4F54: 0xD5BC, 0xFF0C: 0xA3AC,
       0xFF1B: 0xA3BB, 0x53F0: 0xCCA8, 0x7EA4: 0xCFCB}
BIG5 = {0x4E03: 0xA443, 0x767C: 0xB56F, 0x7132: 0xDA61, 0xFE50: 0xA14E, 0xFF0C: 0xA141,
        0xFF1B: 0xA147, 0x5113: 0xF5E8, 0x53F0: 0xA578, 0x7E34: 0xC164, 0x7EA4: 0xC5D6,
        0x6B6D: 0xC5E3}


def choices(candidates):
    return iter([(c[0], True) if isinstance(c, tuple) else (c, False) for c in candidates])


def settle(fixed=()):
    builder = m.Builder(code_page({}, {}), code_page(GBK, {}),
                        code_page(BIG5, {0x3226: 0xA443}), {})
    rows = [u for u, _, _ in ROWS]
    display_choices = [choices(d) for _, d, _ in ROWS]
    game_choices = [choices(g) for _, _, g in ROWS]
    display = [next(c, (F, False))[0] for c in display_choices]
    game = [next(c, (F, False))[0] for c in game_choices]
    fixed = {rows.index(u) for u in fixed}
    exceptions = builder.settle(rows, display, game, display_choices, game_choices, fixed)
    entries = {u: (d, g) for u, d, g in zip(rows, display, game)}
    return entries, [(column, code, rows[r], rows[s]) for column, code, r, s in exceptions]


class Settle(unittest.TestCase):
    def test_entries_after_the_rule(self):
        entries, exceptions = settle()
        cases = [
            ("a best fit that captures 七's game code gives way", 0x3226, (0xA2E5, F)),
            ("the exact row keeps its codes", 0x4E03, (0xC6DF, 0xA443)),
            ("variants that agree with the exact rows stay", 0x53D1, (0xB7A2, 0xB56F)),
            ("", 0x767C, (0xB7A2, 0xB56F)),
            ("a variant that fills a filler stays", 0x4F54, (0xD5BC, 0xDA61)),
            ("every candidate shadows: filler", 0xFE50, (F, 0xA14E)),
            ("the next candidate that shadows nothing", 0x5113, (0xE0E0, 0xF5E8)),
            ("no weak candidate after giving way", 0x7E34, (F, 0xC164)),
            ("a weak candidate that fills a filler stays", 0x6B6D, (0xBDA9, 0xC5E3)),
        ]
        for name, u, want in cases:
            with self.subTest(name or f"U+{u:04X}"):
                self.assertEqual(entries[u], want)
        self.assertEqual(exceptions, [])

    def test_a_fixed_row_keeps_its_entries_and_is_reported(self):
        entries, exceptions = settle(fixed=[0x3226])
        self.assertEqual(entries[0x3226], (0xA2E5, 0xA443))
        self.assertEqual(exceptions, [("game", 0xA443, 0x3226, 0x4E03)])


if __name__ == "__main__":
    unittest.main()
