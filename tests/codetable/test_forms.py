"""The generator's forms: one-character decompositions followed to their end, with
printable ASCII replaced by its full-width form."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "codetable"))
import make_codetable  # noqa: E402

# UnicodeData.txt lines; only the fields the reader uses are filled in.
FIXTURE = """\
00A0;NO-BREAK SPACE;Zs;0;CS;<noBreak> 0020;;;;N;NON-BREAKING SPACE;;;;
0031;DIGIT ONE;Nd;0;EN;;1;1;1;N;;;;;
00C5;LATIN CAPITAL LETTER A WITH RING ABOVE;Lu;0;L;0041 030A;;;;N;;;;00E5;
2000;EN QUAD;Zs;0;WS;2002;;;;N;;;;;
2002;EN SPACE;Zs;0;WS;<compat> 0020;;;;N;;;;;
2024;ONE DOT LEADER;Po;0;ON;<compat> 002E;;;;N;;;;;
212B;ANGSTROM SIGN;Lu;0;L;00C5;;;;N;;;;00E5;
2460;CIRCLED DIGIT ONE;No;0;ON;<circle> 0031;;1;1;N;;;;;
2474;PARENTHESIZED DIGIT ONE;No;0;ON;<compat> 0028 0031 0029;;1;1;N;;;;;
3000;IDEOGRAPHIC SPACE;Zs;0;WS;<wide> 0020;;;;N;;;;;
329E;CIRCLED IDEOGRAPH PRINT;So;0;L;<circle> 5370;;;;N;;;;;
FE35;PRESENTATION FORM FOR VERTICAL LEFT PARENTHESIS;Ps;0;ON;<vertical> 0028;;;;N;;;;;
FE59;SMALL LEFT PARENTHESIS;Ps;0;ON;<small> 0028;;;;N;;;;;
FF08;FULLWIDTH LEFT PARENTHESIS;Ps;0;ON;<wide> 0028;;;;N;;;;;
FF71;HALFWIDTH KATAKANA LETTER A;Lo;0;L;<narrow> 30A2;;;;N;;;;;
"""


class Forms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "UnicodeData.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(FIXTURE)
            cls.forms = make_codetable.read_compatibility_forms(path)

    def test_where_each_character_goes(self):
        cases = [
            ("half-width katakana", 0xFF71, 0x30A2),
            ("circled ideograph", 0x329E, 0x5370),
            ("canonical singleton kept, not decomposed further", 0x212B, 0x00C5),
            ("ASCII end becomes full-width", 0x2460, 0xFF11),
            ("small and vertical forms meet at the full-width sign", 0xFE59, 0xFF08),
            ("", 0xFE35, 0xFF08),
            ("", 0x2024, 0xFF0E),
            ("space becomes the ideographic space", 0x00A0, 0x3000),
            ("followed through two decompositions", 0x2000, 0x3000),
        ]
        for name, u, want in cases:
            with self.subTest(name or f"U+{u:04X}"):
                self.assertEqual(self.forms.get(u), [want])

    def test_no_variant(self):
        cases = [
            ("several characters", 0x2474),
            ("two-character canonical decomposition", 0x00C5),
            ("full-width form would be itself", 0xFF08),
            ("the full-width space would be itself", 0x3000),
            ("no decomposition", 0x0031),
        ]
        for name, u in cases:
            with self.subTest(name):
                self.assertNotIn(u, self.forms)


if __name__ == "__main__":
    unittest.main()
