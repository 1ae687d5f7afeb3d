#!/usr/bin/env python3
"""msgtool on Linux and msgtool.exe under wine, on the same inputs, byte for byte.

Both run in a folder and on file names made of Chinese characters: dump, extract,
export (po, csv, json; to standard output and with -o), import (po, csv, json) and
update (po, csv), in table mode (--table) and, where the Windows build has the reading
mode (--reading ON, its MSG_READING), in the reading mode too. Where it has none, the
Windows side alone is checked to refuse the reading mode, naming --table.
Each command runs in its own copy of the inputs; its exit code, standard output,
standard error and every file it leaves must be identical on both sides. The only
lines allowed to differ are the PO header's two dates, which are the minute each
export ran. Exits 1 on the first difference, 2 when a program is missing.

    compare_outputs.py --linux-build build/release \\
        --windows-tool build/windows/src/msgtool/msgtool.exe \\
        --wine scripts/wine-run.sh --work build/windows/compare --reading OFF
"""

import argparse
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys

FOLDER = "信息文件"
# The PO header's two dates: the whole line of each, in what a command printed or
# wrote, becomes the same placeholder on both sides.
PO_DATE = re.compile(rb'^"(POT-Creation-Date|PO-Revision-Date): .*\\n"$', re.MULTILINE)


def po_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


# The display modes compared: each one's name in file names, and its options.
TABLE = ("", ["--table"])
READING = ("-阅读", [])


def make_samples(make_sample, inputs):
    folder = os.path.join(inputs, FOLDER)
    os.makedirs(folder)
    subprocess.run([make_sample, os.path.join(folder, "剧情对话.msg"), "--messages", "40"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([make_sample, os.path.join(folder, "已存储.msg"), "--messages", "40",
                    "--stored"], check=True, stdout=subprocess.DEVNULL)


def make_inputs(linux_tool, inputs, mode):
    """The files to import and update from, made in `mode` (TABLE or READING): their
    names end in the mode's tag."""
    tag, flags = mode
    folder = os.path.join(inputs, FOLDER)
    # The texts to import: made by the Linux export, each text given a suffix.
    exported = subprocess.run([linux_tool, "export", os.path.join(folder, "已存储.msg"),
                               "--format", "json"] + flags, check=True,
                              stdout=subprocess.PIPE).stdout
    items = [{"id": m["id"], "text": m["text"] + "（改）"} for m in json.loads(exported)[:12]]
    with open(os.path.join(folder, f"译文{tag}.json"), "w", encoding="utf-8") as f:
        json.dump(items, f, ensure_ascii=False)
    with open(os.path.join(folder, f"译文{tag}.csv"), "w", encoding="utf-8-sig",
              newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["id", "text", "source"])
        for m in items:
            writer.writerow([m["id"], m["text"], ""])
    po = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    for m in items:
        po += f'msgctxt "{m["id"]}"\nmsgid "x"\nmsgstr {po_quote(m["text"])}\n\n'
    with open(os.path.join(folder, f"译文{tag}.po"), "wb") as f:
        f.write(po.encode("utf-8"))
    # A text that the game's code cannot hold: refused, naming the character.
    with open(os.path.join(folder, "无法转换.json"), "wb") as f:
        f.write('[{"id": 3, "text": "好\U0001F600"}]'.encode("utf-8"))
    # A translation of the first 12 messages, as update reads it: the export's entries
    # and rows with their translations filled in.
    for form in ("po", "csv"):
        exported = subprocess.run([linux_tool, "export", os.path.join(folder, "已存储.msg"),
                                   "--format", form] + flags, check=True,
                                  stdout=subprocess.PIPE).stdout
        if form == "po":
            exported = re.sub(
                rb'(msgctxt "(\d+)"\n(?:[^\n]+\n)*?msgstr )""',
                lambda m: m.group(1) + (b'"\xe8\xaf\x91"' if int(m.group(2)) < 12 else b'""'),
                exported)
        else:
            rows = list(csv.reader(io.StringIO(exported.decode("utf-8-sig"), newline="")))
            for row in rows[1:13]:
                row[1] += "（改）"
            written = io.StringIO(newline="")
            csv.writer(written, lineterminator="\r\n").writerows(rows)
            exported = written.getvalue().encode("utf-8-sig")
        with open(os.path.join(folder, f"旧译文{tag}.{form}"), "wb") as f:
            f.write(exported)
    # The same PO with CR LF line ends, as a Windows editor may save it.
    with open(os.path.join(folder, f"译文{tag}-crlf.po"), "wb") as f:
        f.write(po.encode("utf-8").replace(b"\n", b"\r\n"))


def tree(root):
    """Every folder and file under `root`, by its path relative to it: a file's bytes,
    a folder's None."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.isdir(path) and not os.path.islink(path):
                entries[relative] = None
            else:
                with open(path, "rb") as f:
                    entries[relative] = f.read()
    return entries


def mask_dates(path):
    with open(path, "rb") as f:
        content = f.read()
    masked = PO_DATE.sub(rb'"\1: (time)\\n"', content)
    if masked != content:
        with open(path, "wb") as f:
            f.write(masked)


class Comparison:
    def __init__(self, args):
        self.linux_tool = os.path.join(args.linux_build, "src", "msgtool", "msgtool")
        self.make_sample = os.path.join(args.linux_build, "tools", "make_sample")
        self.windows_tool = args.windows_tool
        self.wine = args.wine
        self.work = args.work
        self.inputs = os.path.join(self.work, "inputs")

    def run_side(self, name, side, arguments):
        case = os.path.join(self.work, name)
        folder = os.path.join(case, side)
        shutil.copytree(self.inputs, folder)
        if side == "linux":
            argv = [self.linux_tool] + arguments
        else:
            argv = ["bash", self.wine, self.windows_tool] + arguments
        with open(os.path.join(case, side + ".out"), "wb") as out, \
                open(os.path.join(case, side + ".err"), "wb") as err:
            code = subprocess.run(argv, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err).returncode
        with open(os.path.join(case, side + ".code"), "w", encoding="ascii") as f:
            f.write(f"{code}\n")
        # What the command wrote is newer than the inputs' copies (copytree keeps their
        # times): its PO files carry the export's dates.
        since = os.stat(os.path.join(folder, FOLDER, "译文.po")).st_mtime_ns
        mask_dates(os.path.join(case, side + ".out"))
        for parent, _, files in os.walk(folder):
            for file in files:
                path = os.path.join(parent, file)
                if file.endswith(".po") and os.stat(path).st_mtime_ns > since:
                    mask_dates(path)

    def case(self, name, *arguments):
        arguments = list(arguments)
        for side in ("linux", "windows"):
            self.run_side(name, side, arguments)
        case = os.path.join(self.work, name)
        differences = []
        linux, windows = tree(os.path.join(case, "linux")), tree(os.path.join(case, "windows"))
        for path in sorted(linux.keys() | windows.keys()):
            if path not in windows:
                differences.append(f"only on Linux: {path}")
            elif path not in linux:
                differences.append(f"only on Windows: {path}")
            elif linux[path] != windows[path]:
                differences.append(f"differs: {path}")
        for kind in ("out", "err", "code"):
            with open(os.path.join(case, "linux." + kind), "rb") as f:
                linux_bytes = f.read()
            with open(os.path.join(case, "windows." + kind), "rb") as f:
                windows_bytes = f.read()
            if linux_bytes != windows_bytes:
                differences.append(f"differs: {name}/linux.{kind} and {name}/windows.{kind}")
        if differences:
            print(f"compare_outputs: {name} differs (msgtool {' '.join(arguments)}); "
                  f"see {case}", file=sys.stderr)
            for line in differences[:20]:
                print("  " + line, file=sys.stderr)
            sys.exit(1)
        with open(os.path.join(case, "linux.code"), encoding="ascii") as f:
            code = f.read().strip()
        size = os.path.getsize(os.path.join(case, "linux.out"))
        print(f"same: {name} (exit {code}, {size} bytes out)")

    def refuses_reading(self, *arguments):
        """msgtool.exe alone, in the reading mode that its build lacks: exit 1, and a
        refusal that names --table."""
        self.run_side("reading-refused", "windows", list(arguments))
        case = os.path.join(self.work, "reading-refused")
        with open(os.path.join(case, "windows.code"), encoding="ascii") as f:
            code = f.read().strip()
        with open(os.path.join(case, "windows.err"), "rb") as f:
            err = f.read().decode("utf-8", errors="replace")
        if code != "1" or "--table" not in err:
            print(f"compare_outputs: msgtool.exe {' '.join(arguments)} without the reading "
                  f"mode exited {code}: {err.strip()}", file=sys.stderr)
            sys.exit(1)
        print(f"refused: the reading mode (exit {code}: {err.strip()})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux-build", required=True,
                        help="the Linux build (its msgtool and make_sample)")
    parser.add_argument("--windows-tool", required=True, help="msgtool.exe")
    parser.add_argument("--wine", required=True, help="runs a Windows program: wine-run.sh")
    parser.add_argument("--work", required=True, help="folder for the runs (emptied first)")
    parser.add_argument("--reading", choices=("ON", "OFF"), default="OFF",
                        help="whether the Windows build has the reading mode (its MSG_READING)")
    args = parser.parse_args()
    # Each command runs in its own folder.
    for name in ("linux_build", "windows_tool", "wine", "work"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    comparison = Comparison(args)
    for program in (comparison.linux_tool, comparison.make_sample, comparison.windows_tool,
                    comparison.wine):
        if not os.path.isfile(program):
            print(f"compare_outputs: {program} is missing (build the release and windows "
                  "presets)", file=sys.stderr)
            sys.exit(2)

    shutil.rmtree(args.work, ignore_errors=True)
    make_samples(comparison.make_sample, comparison.inputs)
    modes = [TABLE] + ([READING] if args.reading == "ON" else [])
    for mode in modes:
        make_inputs(comparison.linux_tool, comparison.inputs, mode)
    compressed = f"{FOLDER}/剧情对话.msg"
    stored = f"{FOLDER}/已存储.msg"
    comparison.case("dump-full", "dump", "--full", stored)
    comparison.case("extract", "extract", compressed)
    comparison.case("extract-stored", "extract", stored)
    for tag, flags in modes:
        name = "table" if tag == "" else "reading"
        comparison.case(f"dump-{name}", "dump", stored, *flags)
        comparison.case(f"dump-compressed-{name}", "dump", compressed, *flags)
        for form in ("po", "csv", "json"):
            comparison.case(f"export-{form}-{name}", "export", stored, "--format", form, *flags)
            comparison.case(f"export-{form}-file-{name}", "export", stored, "-o",
                            f"{FOLDER}/导出.{form}", *flags)
            comparison.case(f"import-{form}-{name}", "import", stored,
                            f"{FOLDER}/译文{tag}.{form}", *flags)
        comparison.case(f"import-po-crlf-{name}", "import", stored, f"{FOLDER}/译文{tag}-crlf.po",
                        *flags)
        comparison.case(f"import-refused-{name}", "import", stored, f"{FOLDER}/无法转换.json",
                        *flags)
        comparison.case(f"import-compressed-{name}", "import", compressed,
                        f"{FOLDER}/译文{tag}.json", *flags)
        for form in ("po", "csv"):
            comparison.case(f"update-{form}-{name}", "update", f"{FOLDER}/旧译文{tag}.{form}",
                            compressed, "-o", f"{FOLDER}/新译文.{form}", *flags)
    # In a mode the Windows build has: without the reading mode, its refusal comes first.
    comparison.case("missing", "dump", f"{FOLDER}/没有.msg", *modes[-1][1])
    if args.reading != "ON":
        comparison.refuses_reading("dump", stored)
    print("compare_outputs: Linux and Windows agree")


if __name__ == "__main__":
    main()
