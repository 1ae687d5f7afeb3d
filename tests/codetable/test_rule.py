"""The committed code table read as the lookups read it (first usable row, in row
order): a character that both code pages hold converts to itself, in both directions,
and no display code becomes a lone byte of 80 or more in a game text.

Exits 77 (skipped) when the best-fit tables are not beside the repository."""

import os
import struct
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tools", "codetable"))
import make_codetable as m  # noqa: E402

BESTFIT = os.path.join(REPO, "..", "shared", "data", "bestfit")
TABLE = os.path.join(REPO, "resources", "codetable.bin")

# The exceptions that docs/codetable.md lists with their reasons: (column, code with
# the lead byte high). à (display A8 A4) is taken by À, example row 21, whose
# entries (display à, game A) are fixed.
EXCEPTIONS = {("display", 0xA8A4)}

EURO_GAME = 0xA3E1


def first_usable(keys, values):
    """code -> what a lookup returns: the first counterpart other than the filler, else
    the filler; codes that no row holds are absent."""
    result = {}
    for k, v in zip(keys, values):
        if result.get(k, m.FILLER) == m.FILLER:
            result[k] = v
    return result


def code_of(e):
    """A stored entry as a code with the lead byte high."""
    return (e & 0xFF) << 8 | e >> 8 if e >> 8 else e


class Rule(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cp932, cls.cp936, cls.cp950 = (
            m.CodePage(os.path.join(BESTFIT, f"bestfit{n}.txt")) for n in (932, 936, 950))
        cls.rows = m.Builder(cls.cp932, cls.cp936, cls.cp950, {}).rows()
        with open(TABLE, "rb") as f:
            data = f.read()
        n = m.ROW_COUNT
        cls.display, cls.game = (list(struct.unpack_from(f"<{n}H", data, 4 + 2 * n * k))
                                 for k in (0, 1))
        cls.to_display = first_usable(cls.game, cls.display)
        cls.to_game = first_usable(cls.display, cls.game)

    def test_a_code_held_exactly_converts_to_its_rows_counterpart(self):
        for column, cp, keys, values, lookup, at_least in (
                ("game", self.cp950, self.game, self.display, self.to_display, 7000),
                ("display", self.cp936, self.display, self.game, self.to_game, 7000)):
            with self.subTest(column):
                checked = 0
                broken = []
                seen_exceptions = set()
                for r, u in enumerate(self.rows):
                    code = cp.encode.get(u)
                    if code is None or cp.decode.get(code) != u or keys[r] != m.entry(code):
                        continue  # no exact code, or one the column does not admit
                    if values[r] == m.FILLER:
                        continue  # nothing to convert to: a later variant may fill it
                    checked += 1
                    got = lookup[keys[r]]
                    if got == values[r]:
                        continue
                    if (column, code) in EXCEPTIONS:
                        seen_exceptions.add((column, code))
                        continue
                    broken.append(f"{column} {code:04X} (U+{u:04X}, row {r}) converts to "
                                  f"{code_of(got):04X}, not {code_of(values[r]):04X}")
                self.assertEqual(broken[:20], [], f"{len(broken)} codes")
                self.assertGreater(checked, at_least)
                self.assertEqual(seen_exceptions, {e for e in EXCEPTIONS if e[0] == column},
                                 "an exception no longer occurs: update the list and the docs")

    def test_both_code_pages_hold_it_exactly_then_it_is_itself(self):
        # The 4,665 characters of Big5 and GB2312 that map both ways in both code pages.
        count = 0
        for u in self.rows:
            g, d = self.cp950.encode.get(u), self.cp936.encode.get(u)
            if (m.is_pua(u) or g is None or d is None or not m.is_double(g)
                    or not m.in_gb2312_layout(d) or self.cp950.decode.get(g) != u
                    or self.cp936.decode.get(d) != u):
                continue
            count += 1
            self.assertEqual(self.to_display.get(m.entry(g)), m.entry(d), f"shown U+{u:04X}")
            self.assertEqual(self.to_game.get(m.entry(d)), m.entry(g), f"saved U+{u:04X}")
        self.assertEqual(count, 4665)

    def test_readers_forms_and_their_neighbours(self):
        # 妳 and 牠 are named in the generator's rules; a reordering of the variant sources
        # that mended them would move 栢 煖 櫂 敁 to 孛 娠 掉 拈.
        for traditional, shown in (("妳", "你"), ("牠", "它"), ("栢", "柏"), ("煖", "暖"),
                                   ("櫂", "棹"), ("敁", "掂")):
            u = ord(traditional)
            entry = self.display[self.rows.index(u)]
            self.assertEqual(chr(self.cp936.decode[code_of(entry)]), shown, traditional)
            game = self.cp950.encode.get(u)
            if game is not None and self.cp950.decode.get(game) == u:
                self.assertEqual(self.to_display[m.entry(game)], entry, traditional)

    def test_euro_sign_and_no_lone_byte(self):
        # The display €, the single byte 80, is the game's € (A3 E1), and back.
        self.assertEqual(self.cp950.encode[0x20AC], EURO_GAME)
        self.assertEqual(self.to_game.get(0x80), m.entry(EURO_GAME))
        self.assertEqual(self.to_display.get(m.entry(EURO_GAME)), 0x80)
        lone = [f"{code_of(k):04X}" for k, v in self.to_game.items()
                if k & 0xFF >= 0x80 and 0x80 <= v <= 0xFF]
        self.assertEqual(lone, [])


def main():
    missing = [p for p in [os.path.join(BESTFIT, f"bestfit{n}.txt") for n in (932, 936, 950)]
               if not os.path.isfile(p)]
    if missing:
        print(f"skipped: input missing: {missing[0]}", file=sys.stderr)
        return 77
    result = unittest.main(exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
