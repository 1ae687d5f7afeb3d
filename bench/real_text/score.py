#!/usr/bin/env python3
"""Scores how real traditional Chinese reads and saves in each display mode.

Reading: the corpus in Big5 (Python's cp950) is shown by the mode's show command, and
each character beyond ASCII counts as right when it shows as itself or its standard
simplified form, as the filler `??`, or as another character. The standard forms are
Unihan's (its kSimplifiedVariant, or a character whose kTraditionalVariant it is; for a
character with neither, its kSpecializedSemanticVariant, as 妳 你 and 牠 它) and what
ICU's Traditional-Simplified transform (uconv) makes of the character alone, which
adds the variants that the simplified standard merged (遊 游, 週 周, 籤 签); a sentence is clean
with neither of the last two. Saving: the corpus made simplified, as a translator
would type it (OpenCC's own converter, the `opencc` program, with t2s.json), is saved
by the mode's save command, and each character counts as right when it is saved as the
original traditional character; a sentence when its bytes are the original's.

The commands are processes, one text a line on stdin and stdout: msgtool's convert for
the table and full displays, and for the reading mode a command given by
--reading-show and --reading-save (by default bench's reading_driver, which runs the
editor's Show and Save). Nothing here links or imports the code it scores.
"""

import argparse
import bz2
import collections
import difflib
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FILLER = "??"


def standard_forms(path, characters):
    """character -> the characters that count as its right simplified form."""
    simplified, traditional_of, specialized = {}, {}, {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            source, kind, values = line.rstrip("\n").split("\t")
            c = chr(int(source[2:], 16))
            targets = [chr(int(v.split("<")[0][2:], 16)) for v in values.split()]
            if kind == "kSimplifiedVariant":
                simplified.setdefault(c, set()).update(targets)
            elif kind == "kTraditionalVariant":
                for t in targets:
                    traditional_of.setdefault(t, set()).add(c)
            elif kind == "kSpecializedSemanticVariant":
                specialized.setdefault(c, set()).update(targets)
    forms = collections.defaultdict(set)
    for c in set(simplified) | set(traditional_of) | set(specialized):
        found = simplified.get(c, set()) | traditional_of.get(c, set())
        forms[c] = (found or specialized.get(c, set())) | {c}
    wanted = sorted(characters)
    out = run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Traditional-Simplified"],
              "".join(c + "\n" for c in wanted).encode()).decode("utf-8").split("\n")
    for c, icu in zip(wanted, out):
        if len(icu) == 1:
            forms[c] = forms.get(c, {c}) | {icu}
    return forms


def units_of(data, encoding, lead):
    """The characters of one output line, one unit per character of the input: a byte
    below 80 alone, a lead byte with the byte after it (decoded as one unit)."""
    if encoding == "utf-8":
        return list(data.decode("utf-8", "replace"))
    # The display code's 80 is the euro sign, which Python's GBK codec lacks.
    single = {0x80: "€"} if encoding == "cp936" else {}
    units = []
    i = 0
    while i < len(data):
        n = 2 if lead(data[i]) and i + 1 < len(data) else 1
        units.append(single.get(data[i]) if n == 1 and data[i] in single
                     else data[i:i + n].decode(encoding, "replace"))
        i += n
    return units


def gbk_lead(b):
    return 0x81 <= b <= 0xFE


def big5_lead(b):
    return b >= 0x80


def aligned(text, units):
    """What each character of `text`, the input of a command, came out as: a unit, the
    filler (two units "?"), or "" past the output's end."""
    result = []
    k = 0
    for i, c in enumerate(text):
        if ord(c) >= 0x80 and units[k:k + 2] == ["?", "?"] and text[i + 1:i + 2] != "?":
            result.append(FILLER)
            k += 2
        else:
            result.append(units[k] if k < len(units) else "")
            k += 1
    return result


def run(command, data):
    done = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          shell=isinstance(command, str))
    if done.returncode != 0:
        raise SystemExit(f"score: {command} exited {done.returncode}: "
                         f"{done.stderr.decode('utf-8', 'replace').strip()}")
    return done.stdout


class Tally:
    def __init__(self):
        self.chars = collections.Counter()  # outcome -> characters
        self.sentences = collections.Counter()  # per group: all, and "clean"
        self.which = {"filler": collections.Counter(), "other": collections.Counter()}

    def add(self, group, outcomes, clean):
        for outcome, key in outcomes:
            self.chars[outcome] += 1
            if outcome != "right":
                self.which[outcome][key] += 1
        for g in ("all", group):
            self.sentences[g] += 1
            self.sentences[g + " clean"] += clean


def output_lines(output, corpus):
    lines = output.split(b"\n")
    if len(lines) < len(corpus):
        raise SystemExit(f"score: {len(lines)} lines out for {len(corpus)} in")
    return lines


def score_reading(corpus, output, encoding, forms):
    tally = Tally()
    for (group, s), line in zip(corpus, output_lines(output, corpus)):
        outcomes = []
        for c, shown in zip(s, aligned(s, units_of(line, encoding, gbk_lead))):
            if ord(c) < 0x80:
                continue
            if shown == FILLER:
                outcomes.append(("filler", c))
            elif shown in forms.get(c, {c}):
                outcomes.append(("right", c))
            else:
                outcomes.append(("other", f"{c} → {shown}"))
        tally.add(group, outcomes, all(o == "right" for o, _ in outcomes))
    return tally


def typed_pairs(s, t):
    """(original character, its typed index or None) for each character of s: index for
    index where the simplified text has the same length, else along its equal runs."""
    if len(s) == len(t):
        return [(c, i) for i, c in enumerate(s)]
    pairs = []
    for tag, a0, a1, b0, b1 in difflib.SequenceMatcher(None, s, t, autojunk=False).get_opcodes():
        same = tag == "equal" or (tag == "replace" and a1 - a0 == b1 - b0)
        pairs.extend((s[a], b0 + a - a0 if same else None) for a in range(a0, a1))
    return pairs


def score_saving(corpus, typed, output):
    tally = Tally()
    for (group, s), t, line in zip(corpus, typed, output_lines(output, corpus)):
        saved = aligned(t, units_of(line, "cp950", big5_lead))
        outcomes = []
        for c, i in typed_pairs(s, t):
            if ord(c) < 0x80:
                continue
            got = saved[i] if i is not None else ""
            if got == c:
                outcomes.append(("right", c))
            elif got == FILLER:
                outcomes.append(("filler", f"{t[i]} ({c})"))
            else:
                outcomes.append(("other", f"{t[i] if i is not None else ''} → {got} ({c})"))
        tally.add(group, outcomes, line == s.encode("cp950"))
    return tally


def typed_in(text, encoding):
    """The typed text in the code the command reads; what that code cannot hold cannot
    be typed, and is typed as ?? in its place."""
    out = bytearray()
    for c in text:
        if c == "€" and encoding == "cp936":
            out += b"\x80"  # the display code's euro sign, which Python's GBK lacks
            continue
        try:
            out += c.encode(encoding)
        except UnicodeEncodeError:
            out += b"??"
    return bytes(out)


def one_code_limit(corpus, typed):
    stands_for = collections.defaultdict(collections.Counter)
    total = 0
    for (_, s), t in zip(corpus, typed):
        for c, i in typed_pairs(s, t):
            if ord(c) >= 0x80:
                total += 1
                if i is not None:
                    stands_for[t[i]][c] += 1
    return percent(sum(n.most_common(1)[0][1] for n in stands_for.values()), total)


def percent(part, whole):
    return f"{100 * part / whole:.3f}%" if whole else "-"


def top(counter, n=10):
    return ", ".join(f"{k} {v:,}" for k, v in counter.most_common(n))


def print_table(title, tallies, rows, clean_label, groups, out):
    """One table of `tallies` (mode -> tally): a row per (label, cell), the share of
    each character count, then the sentences that came through clean in each group."""
    names = list(tallies)
    print(f"\n## {title}\n", file=out)
    print("| | " + " | ".join(names) + " |", file=out)
    print("|---|" + "---|" * len(names), file=out)
    total = {m: sum(tallies[m].chars.values()) for m in names}
    rows = list(rows)
    for g in groups:
        rows.append((f"{clean_label} ({g})", lambda t, m, total, g=g: percent(
            t.sentences[g + " clean"], t.sentences[g])))
    for label, cell in rows:
        print(f"| {label} | " + " | ".join(cell(tallies[m], m, total) for m in names) + " |",
              file=out)


def share(key, n=10):
    """A row's cell: the share of characters counted under `key`, and the commonest."""
    def cell(t, m, total):
        return percent(t.chars[key], total[m]) + (
            f" ({top(t.which[key], n)})" if key != "right" and t.chars[key] else "")
    return cell


def print_tables(modes, reading, saving, groups, out):
    print_table("Reading", {m: reading[m] for m in modes}, [
        ("characters shown right", share("right")),
        ("shown as `??`", share("filler")),
        ("shown as another character", share("other")),
    ], "sentences clean", groups, out)
    print_table("Saving typed simplified text", {m: saving[m] for m in modes}, [
        ("characters saved as the original", share("right")),
        ("saved as another character", share("other")),
        ("refused (typed as `??`)", share("filler", 5)),
    ], "sentences saved exactly", groups, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    build = os.path.join(REPO, "build", "release")
    parser.add_argument("--corpus", default=os.path.join(REPO, "build", "real_text", "corpus.tsv"))
    parser.add_argument("--msgtool", default=os.path.join(build, "src", "msgtool", "msgtool"))
    driver = os.path.join(build, "bench", "reading_driver")
    parser.add_argument("--reading-show", default=f"{shlex.quote(driver)} show reading",
                        help="command: Big5 lines in, UTF-8 lines out")
    parser.add_argument("--reading-save", default=f"{shlex.quote(driver)} save reading",
                        help="command: UTF-8 lines in, Big5 lines out")
    parser.add_argument("--modes", default="table,full,reading")
    parser.add_argument("--unihan", default="/usr/share/unicode/Unihan_Variants.txt.bz2")
    parser.add_argument("--typist", choices=("opencc", "icu"), default="opencc",
                        help="who makes the text simplified: OpenCC's t2s, or ICU's "
                             "Traditional-Simplified transform")
    parser.add_argument("--details", metavar="FILE",
                        help="also write every character that came out wrong, with counts")
    args = parser.parse_args()

    corpus = []
    with open(args.corpus, encoding="utf-8") as f:
        for line in f:
            group, s = line.rstrip("\n").split("\t", 1)
            corpus.append((group, s))
    groups = ["all"] + sorted({g for g, _ in corpus})
    big5 = b"\n".join(s.encode("cp950") for _, s in corpus) + b"\n"
    typist = (["opencc", "-c", "t2s.json"] if args.typist == "opencc" else
              ["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Traditional-Simplified"])
    typed_text = run(typist, "\n".join(s for _, s in corpus).encode() + b"\n")
    typed = typed_text.decode("utf-8").split("\n")
    forms = standard_forms(args.unihan, {c for _, s in corpus for c in s if ord(c) >= 0x80})
    chars = sum(1 for _, s in corpus for c in s if ord(c) >= 0x80)
    print(f"corpus: {len(corpus):,} sentences, {chars:,} characters beyond ASCII "
          f"({', '.join(f'{g} {sum(1 for x, _ in corpus if x == g):,}' for g in groups[1:])})")

    msgtool = [args.msgtool, "convert"]
    # Where msgtool's default is another mode, the table display is asked for by name.
    table = ["--table"] if "--table" in run(msgtool + ["--help"], b"").decode() else []
    modes = {
        "table": (msgtool + table + ["--to", "display"], "cp936",
                  msgtool + table + ["--to", "game", "--lossy"], "cp936"),
        "full": (msgtool + ["--to", "display", "--full"], "cp936",
                 msgtool + ["--to", "game", "--full", "--lossy"], "cp936"),
        "reading": (args.reading_show, "utf-8", args.reading_save, "utf-8"),
    }
    chosen = {m: modes[m] for m in args.modes.split(",")}
    for name, (show, _, save, _) in chosen.items():
        def said(c):
            return c if isinstance(c, str) else shlex.join(c)
        print(f"{name}: shown by `{said(show)}`, saved by `{said(save)}`")
    reading, saving = {}, {}
    for name, (show, shown_as, save, typed_as) in chosen.items():
        reading[name] = score_reading(corpus, run(show, big5), shown_as, forms)
        text = b"\n".join(typed_in(t, typed_as) for t in typed[:len(corpus)])
        saving[name] = score_saving(corpus, typed, run(save, text + b"\n"))
    print_tables(chosen, reading, saving, groups, sys.stdout)
    print(f"\nA table of one code per character, each typed character saved as the "
          f"traditional one it most often stands for here, would save "
          f"{one_code_limit(corpus, typed)} of characters as the original.")
    if args.details:
        with open(args.details, "w", encoding="utf-8") as out:
            for name in chosen:
                for what, tally in (("shown", reading[name]), ("saved", saving[name])):
                    for outcome, counter in tally.which.items():
                        for key, n in counter.most_common():
                            out.write(f"{name}\t{what}\t{outcome}\t{key}\t{n}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
