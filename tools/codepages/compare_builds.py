#!/usr/bin/env python3
"""Runs the text-converting msgtool commands of two builds on the same inputs and
compares their output byte for byte: stdout, stderr, exit code and the files that
import writes.

Inputs: the sample files of bench/compare_commands.py (65,535 messages), and a stored
file whose messages hold every two-byte code (first byte 80 to FF, second byte 01 to
FF) and seeded random bytes. Commands: dump --format json, export --format po, csv and
json, each with and without --full; convert both ways, with and without --full, on the
texts and on every two-byte code; import of every message changed, and of each
export made with --full.

    python3 tools/codepages/compare_builds.py --ours build/release \\
        --theirs ../main/build/release
"""

import argparse
import filecmp
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def load_bench():
    found = importlib.util.spec_from_file_location(
        "compare_commands", os.path.join(REPO, "bench", "compare_commands.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def stored_file(texts):
    """A stored message file holding `texts` (bytes, no zero byte)."""
    count = len(texts)
    offset = 2 + 4 * count
    offsets, spans = [], []
    for t in texts:
        offsets.append(offset)
        spans.append(t + b"\x05\x05\x05")
        offset += len(spans[-1])
    block = count.to_bytes(2, "little") + b"".join(o.to_bytes(4, "little") for o in offsets)
    block += b"".join(spans)
    header = bytearray(288)
    header[272:276] = len(block).to_bytes(4, "big")
    header[276:280] = len(block).to_bytes(4, "big")
    return bytes(header) + block + b"\xff"


def every_code():
    return b"".join(bytes([first, second]) for first in range(0x80, 0x100)
                    for second in range(1, 0x100))


def all_codes_texts():
    rng = random.Random(15)
    texts = [bytes(b for f in [first] for s in range(1, 0x100) for b in (f, s))
             for first in range(0x80, 0x100)]
    texts += [bytes(rng.randrange(1, 0x100) for _ in range(rng.randrange(1, 300)))
              for _ in range(3000)]
    return texts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ours", default=os.path.join(REPO, "build", "release"))
    parser.add_argument("--theirs", required=True, help="the other build folder")
    parser.add_argument("--work", help="folder for the inputs and outputs (kept)")
    args = parser.parse_args()
    builds = {"ours": os.path.abspath(args.ours), "theirs": os.path.abspath(args.theirs)}
    tools = {k: os.path.join(v, "src", "msgtool", "msgtool") for k, v in builds.items()}
    work = args.work or tempfile.mkdtemp(prefix="msg-codepages-")
    os.makedirs(work, exist_ok=True)
    w = lambda name: os.path.join(work, name)

    load_bench().make_inputs(builds["ours"], work, 65535, 150)
    with open(w("allcodes.msg"), "wb") as f:
        f.write(stored_file(all_codes_texts()))
    with open(w("everycode.bin"), "wb") as f:
        f.write(every_code())

    runs = []  # (name, argv after msgtool, stdin file or None, file that it writes or None)
    for msg in ("stored.msg", "allcodes.msg"):
        for full in ([], ["--full"]):
            tag = f"{msg} {' '.join(full)}".strip()
            runs.append((f"dump {tag}", ["dump", w(msg), "--format", "json"] + full, None, None))
            for fmt in ("po", "csv", "json"):
                runs.append((f"export {fmt} {tag}", ["export", w(msg), "--format", fmt] + full,
                             None, None))
    for source in ("texts.big5", "everycode.bin"):
        for to in ("display", "game"):
            for full in ([], ["--full"]):
                # --lossy: every code converts (a refusal would end the run at the first
                # one that no row holds), so the two builds' conversions are compared.
                lossy = ["--lossy"] if to == "game" else []
                runs.append((f"convert --to {to} {source} {' '.join(full)}".strip(),
                             ["convert", "--to", to] + full + lossy, w(source), None))

    differences = 0
    outputs = {}
    for name, argv, stdin, _ in runs:
        result = {}
        for side, tool in tools.items():
            fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
            proc = subprocess.run([tool] + argv, stdin=fin, capture_output=True)
            if stdin:
                fin.close()
            result[side] = (proc.returncode, proc.stdout, proc.stderr)
        outputs[name] = result["theirs"][1]
        same = result["ours"] == result["theirs"]
        differences += not same
        print(f"{'same' if same else 'DIFFERENT':9} {name}: exit {result['ours'][0]}, "
              f"{len(result['ours'][1])} bytes")

    # Imports: the changed messages into the sample, and each --full export back into
    # the file it came from.
    imports = [("import changed.json", "stored.msg", w("changed.json"), [])]
    for msg in ("stored.msg", "allcodes.msg"):
        for fmt in ("po", "csv", "json"):
            path = w(f"{msg}.full.{fmt}")
            with open(path, "wb") as f:
                f.write(outputs[f"export {fmt} {msg} --full"])
            imports.append((f"import --full {msg}.full.{fmt}", msg, path, ["--full"]))
    for name, msg, source, extra in imports:
        result = {}
        for side, tool in tools.items():
            target = w(f"{side}.{msg}")
            shutil.copyfile(w(msg), target)
            for suffix in (".bak", ".old"):
                if os.path.exists(target + suffix):
                    os.remove(target + suffix)
            proc = subprocess.run([tool, "import", target, source] + extra, capture_output=True)
            # The messages name the file, whose name differs by side.
            result[side] = (proc.returncode, proc.stdout.replace(side.encode(), b"SIDE"),
                            proc.stderr.replace(side.encode(), b"SIDE"), target)
        same = result["ours"][:3] == result["theirs"][:3] and filecmp.cmp(
            result["ours"][3], result["theirs"][3], shallow=False)
        differences += not same
        print(f"{'same' if same else 'DIFFERENT':9} {name}: exit {result['ours'][0]}, "
              f"{(result['ours'][1] + result['ours'][2]).decode(errors='replace').strip()}")

    print(f"{differences} of {len(runs) + len(imports)} differ")
    if not args.work:
        shutil.rmtree(work)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
