#!/usr/bin/env python3
"""Builds the real-text corpus: sentences of traditional Chinese that people wrote, from
the zh_TW catalogues and documents of the Debian packages in packages.txt.

Writes OUT/corpus.tsv, one sentence a line: its group (game, document, catalogue), a
tab, the sentence in UTF-8. Every sentence is one that Big5 holds: Python's cp950
codec encodes each of its characters and decodes the code back to it, outside the
extension codes C6A1-C8FE and the user codes FA40 and up, whose meanings the code
pages disagree on (cp950 puts Cyrillic where HKSCS puts kana). Other sentences are
left out, as are repeats. The order is the packages', then their files', then the texts' own: the same
packages give the same corpus.
"""

import argparse
import gzip
import html.parser
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LOCALE = re.compile(r"(^|[/._-])zh[_-]tw([/._-]|$)", re.IGNORECASE)
# A sentence ends at these, or at a line break; the mark stays with its sentence.
SENTENCE_END = re.compile(r"(?<=[。！？；])|\n")
HAN = re.compile(r"[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]")
MIN_HAN = 2
MAX_LENGTH = 300


def packages(path):
    result = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                result.append((line[0], line[1]))
    return result


def files_of(package):
    out = subprocess.run(["dpkg", "-L", package], stdout=subprocess.PIPE, text=True)
    if out.returncode != 0:
        raise SystemExit(f"make_corpus: {package} is not installed; run bench/real_text/setup.sh")
    return sorted(p for p in out.stdout.split("\n")
                  if LOCALE.search(p) and os.path.isfile(p) and not os.path.islink(p))


def read_bytes(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()


def mo_texts(data):
    """The translations of a .mo catalogue, in its order; the header left out."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, _, table = struct.unpack(order + "4I", data[4:20])
    charset = "utf-8"
    texts = []
    for k in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * k:table + 8 * k + 8])
        value = data[offset:offset + length]
        if k == 0 and b"charset=" in value:
            charset = value.split(b"charset=")[1].split(b"\n")[0].decode("ascii").strip()
            continue
        texts.extend(value.split(b"\0"))  # plural forms
    return [t.decode(charset, "replace") for t in texts]


class TextOf(html.parser.HTMLParser):
    """The text of an HTML document; each block element ends a line."""

    BLOCKS = {"p", "div", "br", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
              "pre", "title", "dt", "dd", "table", "blockquote"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skip += 1
        elif tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self.skip = max(0, self.skip - 1)
        elif tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.skip:
            # A line break inside a paragraph is only the source's wrapping.
            self.parts.append(data.replace("\n", "" if HAN.search(data) else " "))


def html_text(data):
    parser = TextOf()
    parser.feed(data.decode("utf-8", "replace"))
    parser.close()
    return ["".join(parser.parts)]


def texts_of(path):
    name = path[:-3] if path.endswith(".gz") else path
    if name.endswith(".mo"):
        return mo_texts(read_bytes(path))
    if name.endswith((".html", ".xhtml", ".htm")):
        return html_text(read_bytes(path))
    return []


def sentences(text):
    for piece in SENTENCE_END.split(text):
        s = " ".join(piece.replace("\t", " ").split())
        if len(HAN.findall(s)) < MIN_HAN or len(s) > MAX_LENGTH:
            continue
        if any(ord(c) < 0x20 for c in s):
            continue
        yield s


def held_by_big5(sentence):
    for c in sentence:
        try:
            code = c.encode("cp950")
        except UnicodeEncodeError:
            return False
        if code.decode("cp950") != c:
            return False  # a best fit: • is encoded as ‧
        if len(code) == 2 and (0xC6A1 <= int.from_bytes(code, "big") <= 0xC8FE or code[0] >= 0xFA):
            return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--packages", default=os.path.join(HERE, "packages.txt"))
    parser.add_argument("--out", required=True, help="folder for corpus.tsv")
    args = parser.parse_args()
    seen = set()
    kept = {}
    left_out = 0
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "corpus.tsv"), "w", encoding="utf-8") as out:
        for group, package in packages(args.packages):
            for path in files_of(package):
                for text in texts_of(path):
                    for s in sentences(text):
                        if s in seen:
                            continue
                        seen.add(s)
                        if not held_by_big5(s):
                            left_out += 1
                            continue
                        out.write(f"{group}\t{s}\n")
                        n = kept.setdefault(group, [0, 0])
                        n[0] += 1
                        n[1] += sum(1 for c in s if ord(c) >= 0x80)
    for group, (count, chars) in kept.items():
        print(f"{group}: {count} sentences, {chars} characters beyond ASCII")
    print(f"left out: {left_out} sentences that Big5 cannot hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
