#!/usr/bin/env python3
"""Whole msgtool commands beside the tools a user would pick instead, as processes.

Makes its inputs deterministically (make_sample with fixed seeds), then runs each of
our commands and its peer interleaved, round after round, on the same input, and
prints the medians of CPU time (user + system of the whole process), wall time, peak
resident memory and page faults (costly on a virtual machine), and the ratio ours /
peer, then each target (a ratio, a peak, the damaged file's time) as met or missed;
MB here are MiB. Not part of the test command: run it on an otherwise idle machine
after `cmake --build --preset release`.

    python3 bench/compare_commands.py [--build build/release] [--rounds 7]
    python3 bench/compare_commands.py --scaling [--rounds 3]

dump, convert and import run in table mode (--table); dump/reading and convert/reading
run dump and convert in the reading mode, beside iconv to UTF-8, and their target is a
CPU time at most 1.5 x the table rows'; import/reading imports the same change in the
reading mode beside the table mode's import, with no target. pack runs beside `gzip -6` and `zstd -3` on the
same block; `--scaling` runs pack and `gzip -6` alone on blocks of 1,000, 8,000 and
65,535 messages of up to 80, 500 and 4,000 bytes (the largest is about 127 MB: a few
minutes with 3 rounds), then the exchange formats' export and import on the blocks of
up to 4,000 bytes: PO beside gettext's `msgcat` (export) and `msgfmt` (import) on the
same PO, CSV beside JSON, then the commands on the largest files (`huge`: a 4 GB
sparse stored file, that 127 MB block packed, a 4 GB sparse region claiming 400 MB),
each peak beside the data the command must hold plus 32 MB. `--scaling exchange`,
`--scaling pack` and `--scaling huge` run only the one part; `--scaling commands`
runs every other command (info, extract, dump, convert, import, check, update) on the
nine blocks beside its peer. SCALING_BYTES=4000 in the environment limits the
commands' table to the blocks of up to 4,000 bytes. On a block of 127 MB the kernel's
share of a command (the page cache, huge pages) moves by up to ten times from run to
run: its linear verdict is on user time, and its ratio wants 5 rounds or more.
"""

import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


MEASURE = None  # the measure_process launcher, set in main()
SCALING_BYTES = [int(b) for b in os.environ.get("SCALING_BYTES", "80,500,4000").split(",")]


def run(argv, stdin=None, stdout=None, cwd=None, exit_code=0):
    """Runs one process to its end, which must exit with `exit_code`; returns (cpu
    seconds, wall seconds, peak KiB, page faults, user seconds)."""
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    try:
        proc = subprocess.run([MEASURE] + argv, stdin=fin, stdout=fout, stderr=subprocess.PIPE,
                              cwd=cwd)
    finally:
        if stdin:
            fin.close()
        if stdout:
            fout.close()
    err = proc.stderr.decode(errors="replace")
    if proc.returncode != exit_code:
        sys.exit(f"{' '.join(argv)} exited {proc.returncode}: {err.strip()}")
    cpu, wall, peak, faults, user = err.rsplit("measure_process: ", 1)[1].split()
    return float(cpu), float(wall), int(peak), int(faults), float(user)


class Pair:
    """One of our commands and its peer; `prepare` runs untimed before each run."""

    def __init__(self, name, ours, peer, prepare=None):
        self.name, self.ours, self.peer, self.prepare = name, ours, peer, prepare
        self.results = {"ours": [], "peer": []}


def make_inputs(build, work, messages, max_bytes):
    sample = os.path.join(build, "tools", "make_sample")
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    packed = os.path.join(work, "packed.msg")
    stored = os.path.join(work, "stored.msg")
    for path, extra in ((packed, []), (stored, ["--stored"])):
        if not os.path.exists(path):
            subprocess.run([sample, path, "--messages", str(messages), "--max-bytes",
                            str(max_bytes), "--seed", "11"] + extra, check=True,
                           stdout=subprocess.DEVNULL)
    with open(stored, "rb") as f:
        data = f.read()
    size = int.from_bytes(data[272:276], "big")
    block = data[288:288 + size]
    with open(os.path.join(work, "block.gz"), "wb") as f:
        f.write(gzip.compress(block, compresslevel=6, mtime=0))
    with open(os.path.join(work, "block.raw"), "wb") as f:
        f.write(block)

    # A damaged file: 292 bytes whose header claims an unpacked size of 4 GB.
    header = bytearray(288)
    header[272:276] = (4).to_bytes(4, "big")
    header[276:280] = (0xFFFFFFFF).to_bytes(4, "big")
    with open(os.path.join(work, "claims4g.msg"), "wb") as f:
        f.write(bytes(header) + bytes(4))

    dump = subprocess.run([msgtool, "dump", stored, "--format", "json", "--table"], check=True,
                          capture_output=True).stdout
    messages_json = json.loads(dump)
    texts = [bytes.fromhex(m["hex"]) for m in messages_json]
    with open(os.path.join(work, "texts.big5"), "wb") as f:
        f.write(b"\n".join(texts))
    # Every message changed: each text gets one more character at its end.
    changed = [{"id": m["id"], "text": m["text"] + "改"} for m in messages_json]
    with open(os.path.join(work, "changed.json"), "w", encoding="utf-8") as f:
        json.dump(changed, f, ensure_ascii=False)
    # The same change to the texts as the reading mode shows them, where it can.
    reading = subprocess.run([msgtool, "dump", stored, "--format", "json"],
                             capture_output=True)
    if reading.returncode == 0:
        changed = [{"id": m["id"], "text": m["text"] + "改"} for m in json.loads(reading.stdout)]
        with open(os.path.join(work, "changed.reading.json"), "w", encoding="utf-8") as f:
            json.dump(changed, f, ensure_ascii=False)
    return len(block)


def pack_peak_mb(block_size):
    """The issue's peak for pack: twice the block and 16 MB."""
    return (2 * block_size + 16 * (1 << 20)) / (1 << 20)


# What the encoder before the pieces and the bounded window wrote for the default input
# (65,535 messages of up to 150 bytes, seed 11): 3,645,604 of 6,568,892 bytes.
BEFORE_RATIO = 3645604 / 6568892


def judge_packed(path, block_size, default_input, judge):
    """The packed size: never larger than the stored block, and on the default input at
    most 1% over what the encoder wrote before."""
    with open(path, "rb") as f:
        header = f.read(288)
    packed = int.from_bytes(header[272:276], "big")
    unpacked = int.from_bytes(header[276:280], "big")
    print(f"pack: {packed} of {block_size} bytes ({packed / block_size:.4f}; "
          f"the encoder before: {BEFORE_RATIO:.4f} on the default input)")
    judge("pack size / stored", packed / block_size if packed != unpacked else 1.0, 1.0, "")
    if default_input and packed != unpacked:
        judge("pack size / before", packed / block_size / BEFORE_RATIO, 1.01, "")


def scaling(build, work, rounds):
    """pack beside gzip -6 on blocks of every size the issue names, interleaved."""
    sample = os.path.join(build, "tools", "make_sample")
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    rows = []
    for max_bytes in (80, 500, 4000):
        for messages in (1000, 8000, 65535):
            stored = os.path.join(work, f"scale-{messages}-{max_bytes}.msg")
            subprocess.run([sample, stored, "--messages", str(messages), "--max-bytes",
                            str(max_bytes), "--seed", "11", "--stored"], check=True,
                           stdout=subprocess.DEVNULL)
            with open(stored, "rb") as f:
                data = f.read()
            size = int.from_bytes(data[272:276], "big")
            raw = os.path.join(work, "scale.raw")
            with open(raw, "wb") as f:
                f.write(data[288:288 + size])
            del data
            target = os.path.join(work, "scale.msg")
            ours, peer = [], []
            for r in range(rounds):
                for side in (("ours", "peer") if r % 2 == 0 else ("peer", "ours")):
                    if side == "ours":
                        shutil.copyfile(stored, target)
                        for suffix in (".bak",):
                            if os.path.exists(target + suffix):
                                os.remove(target + suffix)
                        ours.append(run([msgtool, "pack", target]))
                    else:
                        peer.append(run(["gzip", "-6", "-c", raw],
                                        stdout=os.path.join(work, "scale.gz")))
            with open(target, "rb") as f:
                packed = int.from_bytes(f.read(288)[272:276], "big")
            o = [statistics.median(x[i] for x in ours) for i in range(4)]
            p = [statistics.median(x[i] for x in peer) for i in range(4)]
            rows.append((max_bytes, messages, size, o, p, packed))
            os.remove(stored)
    mb = 1 << 20
    print(f"pack beside gzip -6, {rounds} interleaved rounds, medians")
    print(f"{'bytes':>5} {'messages':>8} {'block':>9} {'pack cpu':>9} {'gzip cpu':>9} "
          f"{'ratio':>5} {'ms/MB':>6} {'peak':>8} {'limit':>8} {'size':>6}  targets")
    per_mb = {}
    for max_bytes, messages, size, o, p, packed in rows:
        ms_per_mb = o[0] * 1000 / (size / mb)
        per_mb[(max_bytes, messages)] = ms_per_mb
        limit = pack_peak_mb(size)
        verdicts = [f"time {'met' if o[0] <= 3 * p[0] else 'missed'}",
                    f"peak {'met' if o[2] / 1024 <= limit else 'missed'}",
                    f"size {'met' if packed <= size else 'missed'}"]
        if messages == 65535:
            # Linear: the cost of a MB at the largest size within 1.5 x that at 8,000
            # messages (below that, the start of the process weighs in).
            grows = ms_per_mb <= 1.5 * per_mb[(max_bytes, 8000)]
            verdicts.append(f"linear {'met' if grows else 'missed'}")
        print(f"{max_bytes:5} {messages:8} {size / mb:7.2f}MB {o[0] * 1000:7.0f}ms "
              f"{p[0] * 1000:7.0f}ms {o[0] / p[0]:5.2f} {ms_per_mb:6.1f} "
              f"{o[2] / 1024:6.1f}MB {limit:6.1f}MB {packed / size:6.3f}  "
              + ", ".join(verdicts))


def translated_po(exported, out):
    """`exported` with every msgstr its msgid and one more character: msgen, then the
    character before the closing quote of each msgstr's last line (before its final
    line break, which msgid and msgstr must share)."""
    subprocess.run(["msgen", "--no-wrap", "-o", out + ".en", exported], check=True)
    with open(out + ".en", encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_msgstr = header = False
    last = None
    for k, line in enumerate(lines):
        if line.startswith("msgid "):
            header = line == 'msgid ""' and (k == 0 or not lines[k - 1].startswith("msgctxt"))
        if line.startswith("msgstr "):
            in_msgstr, last = True, k
        elif in_msgstr and line.startswith('"'):
            last = k
        elif in_msgstr:
            if not header:
                text = lines[last]
                cut = -3 if text.endswith('\\n"') else -1
                lines[last] = text[:cut] + "改" + text[cut:]
            in_msgstr = False
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.remove(out + ".en")


def translated_csv(exported, out):
    import csv
    with open(exported, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    with open(out, "w", encoding="utf-8-sig", newline="") as f:
        w = csv.writer(f, quoting=csv.QUOTE_NONNUMERIC, lineterminator="\r\n")
        w.writerow(rows[0])
        for row in rows[1:]:
            w.writerow([int(row[0]), row[1] + "改", row[2]])


def translated_json(exported, out):
    with open(exported, encoding="utf-8") as f:
        items = json.load(f)
    for item in items:
        item["text"] += "改"
    with open(out, "w", encoding="utf-8") as f:
        json.dump(items, f, ensure_ascii=False, indent=2)


def exchange_scaling(build, work, rounds):
    """Export and import in PO, CSV and JSON on blocks of 1,000 to 65,535 messages of up
    to 4,000 bytes, each beside its peer, interleaved."""
    sample = os.path.join(build, "tools", "make_sample")
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    w = lambda name: os.path.join(work, name)
    mb = 1 << 20
    rows = []
    for messages in (1000, 8000, 65535):
        stored = w(f"xscale-{messages}.msg")
        subprocess.run([sample, stored, "--messages", str(messages), "--max-bytes", "4000",
                        "--seed", "11", "--stored"], check=True, stdout=subprocess.DEVNULL)
        with open(stored, "rb") as f:
            block = int.from_bytes(f.read(288)[272:276], "big")
        for fmt in ("po", "csv", "json"):
            subprocess.run([msgtool, "export", stored, "-o", w("x." + fmt)], check=True)
        translated_po(w("x.po"), w("t.po"))
        translated_csv(w("x.csv"), w("t.csv"))
        translated_json(w("x.json"), w("t.json"))

        def importer(fmt):
            def go():
                shutil.copyfile(stored, w("i.msg"))
                if os.path.exists(w("i.msg.bak")):
                    os.remove(w("i.msg.bak"))
                return run([msgtool, "import", w("i.msg"), w("t." + fmt)])
            return go

        commands = {
            "export po": lambda: run([msgtool, "export", stored, "-o", w("o.po")]),
            "msgcat": lambda: run(["msgcat", "-o", w("cat.po"), w("x.po")]),
            "export csv": lambda: run([msgtool, "export", stored, "-o", w("o.csv")]),
            "export json": lambda: run([msgtool, "export", stored, "-o", w("o.json")]),
            "import po": importer("po"),
            "msgfmt": lambda: run(["msgfmt", "-o", w("t.mo"), w("t.po")]),
            "import csv": importer("csv"),
            "import json": importer("json"),
        }
        results = {name: [] for name in commands}
        for r in range(rounds):
            names = list(commands) if r % 2 == 0 else list(reversed(commands))
            for name in names:
                results[name].append(commands[name]())
        med = {name: [statistics.median(x[i] for x in res) for i in range(4)]
               for name, res in results.items()}
        sizes = {"export po": os.path.getsize(w("o.po")), "export csv": os.path.getsize(w("o.csv")),
                 "export json": os.path.getsize(w("o.json")),
                 "import po": os.path.getsize(w("t.po")), "import csv": os.path.getsize(w("t.csv")),
                 "import json": os.path.getsize(w("t.json"))}
        rows.append((messages, block, med, sizes))
        os.remove(stored)

    peers = {"export po": "msgcat", "import po": "msgfmt", "export csv": "export json",
             "import csv": "import json"}
    limits = {"msgcat": 1.2, "msgfmt": 1.2, "export json": 2.0, "import json": 2.0}
    print(f"export and import beside their peers, {rounds} interleaved rounds, medians")
    print(f"{'command':12} {'block':>9} {'cpu':>8} {'ms/MB':>6} {'peak':>8} {'limit':>8} "
          f"{'peer':>12} {'peer cpu':>8} {'ratio':>5}  targets")
    per_mb = {}
    for messages, block, med, sizes in rows:
        for name in ("export po", "import po", "export csv", "import csv", "export json",
                     "import json"):
            o = med[name]
            ms_per_mb = o[0] * 1000 / (block / mb)
            per_mb[(name, messages)] = ms_per_mb
            # Export holds its output in no buffer: the output and 32 MB. Import holds its
            # input, the block and 32 MB.
            limit = (sizes[name] + 32 * mb) / mb if name.startswith("export") else \
                (sizes[name] + block + 32 * mb) / mb
            verdicts = [f"peak {'met' if o[2] / 1024 <= limit else 'missed'}"]
            peer_text = ""
            if name in peers:
                p = med[peers[name]]
                ratio = o[0] / p[0]
                verdicts.append(f"ratio {'met' if ratio <= limits[peers[name]] else 'missed'}")
                peer_text = f"{peers[name]:>12} {p[0] * 1000:6.0f}ms {ratio:5.2f}"
            else:
                peer_text = f"{'':>12} {'':>8} {'':>5}"
            if messages == 65535:
                # Flat: a MB at the largest block costs at most 1.3 x a MB at 8,000
                # messages (below that, the start of the process weighs in).
                flat = ms_per_mb <= 1.3 * per_mb[(name, 8000)]
                verdicts.append(f"flat {'met' if flat else 'missed'}")
            print(f"{name:12} {block / mb:7.2f}MB {o[0] * 1000:6.0f}ms {ms_per_mb:6.1f} "
                  f"{o[2] / 1024:6.1f}MB {limit:6.1f}MB {peer_text}  " + ", ".join(verdicts))


def command_scaling(build, work, rounds):
    """Every other command on the blocks that pack's table uses, each beside its peer
    where it has one, interleaved: the ratio, the cost of a MB and the peak at each
    size."""
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    zinflate = os.path.join(build, "bench", "zlib_inflate")
    mb = 1 << 20
    rows = []
    for max_bytes in SCALING_BYTES:
        for messages in (1000, 8000, 65535):
            sub = os.path.join(work, f"commands-{messages}-{max_bytes}")
            os.makedirs(sub, exist_ok=True)
            w = lambda name: os.path.join(sub, name)
            block = make_inputs(build, sub, messages, max_bytes)
            subprocess.run([msgtool, "export", w("stored.msg"), "--table", "-o", w("t.po")],
                           check=True)

            def fresh(name, source):
                shutil.copyfile(w(source), w(name))
                for suffix in (".old", ".bak"):
                    if os.path.exists(w(name) + suffix):
                        os.remove(w(name) + suffix)

            def extract():
                fresh("x.msg", "packed.msg")
                return run([msgtool, "extract", w("x.msg")])

            def imported(name, source, table):
                def go():
                    fresh(name, "stored.msg")
                    return run([msgtool, "import", w(name), w(source)] + table)
                return go

            commands = {
                "info": lambda: run([msgtool, "info", w("packed.msg")]),
                "extract": extract,
                "zlib_inflate": lambda: run([zinflate, w("block.gz")], stdout=w("block.out")),
                "dump": lambda: run([msgtool, "dump", w("stored.msg"), "--format", "json",
                                     "--table"], stdout=w("dump.json")),
                "dump/reading": lambda: run([msgtool, "dump", w("stored.msg"), "--format",
                                             "json"], stdout=w("dump.reading.json")),
                "iconv >UTF-8": lambda: run(["iconv", "-f", "BIG5", "-t", "UTF-8"],
                                            stdin=w("texts.big5"), stdout=w("texts.utf8")),
                "convert": lambda: run([msgtool, "convert", "--to", "display", "--table"],
                                       stdin=w("texts.big5"), stdout=w("texts.gbk")),
                "convert/reading": lambda: run([msgtool, "convert", "--to", "display"],
                                               stdin=w("texts.big5"), stdout=w("texts.reading")),
                "iconv >GBK": lambda: run(["iconv", "-f", "BIG5", "-t", "GBK"],
                                          stdin=w("texts.big5"), stdout=w("texts.iconv")),
                "import": imported("i.msg", "changed.json", ["--table"]),
                "import/reading": imported("j.msg", "changed.reading.json", []),
                "check": lambda: run([msgtool, "check", w("stored.msg"), w("changed.json"),
                                      "--table"], stdout=w("check.txt")),
                "update": lambda: run([msgtool, "update", w("t.po"), w("stored.msg"), "--table",
                                       "-o", w("u.po")]),
            }
            results = {name: [] for name in commands}
            for r in range(rounds):
                names = list(commands) if r % 2 == 0 else list(reversed(commands))
                for name in names:
                    results[name].append(commands[name]())
            med = {name: [statistics.median(x[i] for x in res) for i in range(5)]
                   for name, res in results.items()}
            sizes = {name: os.path.getsize(w(name)) for name in
                     ("stored.msg", "texts.big5", "texts.gbk", "texts.reading", "changed.json",
                      "changed.reading.json", "t.po", "u.po")}
            rows.append((max_bytes, messages, block, med, sizes))
            shutil.rmtree(sub)

    # The peer and its ratio target, and the data each command must hold.
    peers = {"extract": ("zlib_inflate", 1.0), "dump": ("iconv >UTF-8", 1.0),
             "dump/reading": ("iconv >UTF-8", None), "convert": ("iconv >GBK", 1 / 3),
             "convert/reading": ("iconv >UTF-8", None), "import": ("dump", 1.0),
             "import/reading": ("import", None)}
    holds = {
        "info": lambda b, z: 0,
        "extract": lambda b, z: b,
        "dump": lambda b, z: z["stored.msg"],
        "dump/reading": lambda b, z: z["stored.msg"],
        "convert": lambda b, z: z["texts.big5"] + z["texts.gbk"],
        "convert/reading": lambda b, z: z["texts.big5"] + z["texts.reading"],
        "import": lambda b, z: b + z["changed.json"],
        "import/reading": lambda b, z: b + z["changed.reading.json"],
        "check": lambda b, z: b + z["changed.json"],
        "update": lambda b, z: b + z["t.po"],
    }
    print(f"every command on every block, {rounds} interleaved rounds, medians (limit: what "
          "the command must hold and 32 MB; ratio of CPU times, judged from 1 MB blocks on; "
          "linear on user time)")
    print(f"{'command':16} {'bytes':>5} {'messages':>8} {'block':>9} {'cpu':>8} {'user':>8} "
          f"{'us/MB':>7} {'peak':>8} {'limit':>8} {'faults':>7} {'peer':>13} {'ratio':>5}  "
          "targets")
    per_mb = {}
    for name in holds:
        for max_bytes, messages, block, med, sizes in rows:
            o = med[name]
            # User time: the kernel's share of a large command (compacting memory for
            # its huge pages, reclaiming the page cache for its output) moves by a
            # factor of ten from one run to the next, which no command of ours decides.
            ms_per_mb = o[4] * 1000 / (block / mb)
            per_mb[(name, max_bytes, messages)] = ms_per_mb
            limit = holds[name](block, sizes) / mb + 32
            verdicts = [f"peak {'met' if o[2] / 1024 <= limit else 'missed'}"]
            peer_text = f"{'':>13} {'':>5}"
            if name in peers:
                peer, target = peers[name]
                ratio = o[0] / med[peer][0]
                peer_text = f"{peer:>13} {ratio:5.2f}"
                # Below a mebibyte the start of each process decides the ratio (msgtool's
                # 2 ms with its libraries, iconv's 0.9 ms).
                if target is not None and block >= mb:
                    verdicts.append(f"ratio {'met' if ratio <= target else 'missed'}")
            if messages == 65535 and name != "info":
                # Linear: a MB at the largest block costs at most 1.3 x a MB at 8,000
                # messages (below that, the start of the process weighs in).
                flat = ms_per_mb <= 1.3 * per_mb[(name, max_bytes, 8000)]
                verdicts.append(f"linear {'met' if flat else 'missed'}")
            print(f"{name:16} {max_bytes:5} {messages:8} {block / mb:7.2f}MB {o[0] * 1000:6.1f}ms "
                  f"{o[4] * 1000:6.1f}ms {ms_per_mb:7.1f} {o[2] / 1024:6.1f}MB {limit:6.1f}MB {o[3]:7.0f} {peer_text}  "
                  + ", ".join(verdicts))


def sparse_file(path, packed, unpacked, start=b""):
    """A file whose header gives these sizes, `start` at the region's start and zero
    bytes to its end, sparse: no block of it is on disk."""
    header = bytearray(288)
    header[272:276] = packed.to_bytes(4, "big")
    header[276:280] = unpacked.to_bytes(4, "big")
    with open(path, "wb") as f:
        f.write(bytes(header) + start)
        f.truncate(288 + packed)


def huge_files(build, work, rounds):
    """The commands on the largest files a header can describe, each peak beside the
    data the command must hold plus 32 MB: a 4 GB sparse stored file, the block of
    65,535 messages of up to 4,000 bytes packed, and a 4 GB sparse region of zero bytes
    that claims 400 MB."""
    sample = os.path.join(build, "tools", "make_sample")
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    w = lambda name: os.path.join(work, name)
    mb = 1 << 20
    size4g = 0xFFFFFF00
    # One message at offset 6, so that info has a count and a table to check.
    sparse_file(w("huge-stored.msg"), size4g, size4g, (1).to_bytes(2, "little") +
                (6).to_bytes(4, "little"))
    sparse_file(w("huge-sparse.msg"), size4g, 400 * mb)
    packed = w("huge-packed.msg")
    if not os.path.exists(packed):
        subprocess.run([sample, packed, "--messages", "65535", "--max-bytes", "4000",
                        "--seed", "11"], check=True, stdout=subprocess.DEVNULL)
    with open(packed, "rb") as f:
        block = int.from_bytes(f.read(288)[276:280], "big")

    def fresh(source, name):
        subprocess.run(["cp", "--sparse=always", w(source), w(name)], check=True)
        if os.path.exists(w(name) + ".old"):
            os.remove(w(name) + ".old")

    def extract(source):
        def go():
            fresh(source, "huge-x.msg")
            result = run([msgtool, "extract", w("huge-x.msg")])
            os.remove(w("huge-x.msg"))
            os.remove(w("huge-x.msg.old"))
            return result
        return go

    # name: (command, the data it must hold in MB)
    commands = {
        "info 4 GB stored": (lambda: run([msgtool, "info", w("huge-stored.msg")]), 0),
        "info packed": (lambda: run([msgtool, "info", packed]), 0),
        "dump packed": (lambda: run([msgtool, "dump", packed, "--format", "json", "--table"],
                                    stdout=w("huge.json")), block / mb),
        "export po packed": (lambda: run([msgtool, "export", packed, "-o", w("huge.po")]),
                             block / mb),
        "extract packed": (extract("huge-packed.msg"), block / mb),
        "dump 4 GB sparse": (lambda: run([msgtool, "dump", w("huge-sparse.msg"), "--table"]),
                             400),
        "extract 4 GB sparse": (extract("huge-sparse.msg"), 400),
    }
    results = {name: [] for name in commands}
    for r in range(rounds):
        names = list(commands) if r % 2 == 0 else list(reversed(commands))
        for name in names:
            results[name].append(commands[name][0]())
    print(f"the largest files, {rounds} interleaved rounds, medians; the packed block is "
          f"{block / mb:.1f} MB")
    print(f"{'command':20} {'cpu':>9} {'wall':>9} {'peak':>9} {'limit':>9}  target")
    for name, res in results.items():
        o = [statistics.median(x[i] for x in res) for i in range(4)]
        limit = commands[name][1] + 32
        print(f"{name:20} {o[0] * 1000:7.1f}ms {o[1] * 1000:7.1f}ms {o[2] / 1024:7.1f}MB "
              f"{limit:7.1f}MB  peak {'met' if o[2] / 1024 <= limit else 'missed'}")
    for name in ("huge.json", "huge.po"):
        os.remove(w(name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "release"))
    parser.add_argument("--work", help="folder for the inputs (kept; default: a temporary one)")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--messages", type=int, default=65535)
    parser.add_argument("--max-bytes", type=int, default=150)
    parser.add_argument("--only", help="comma-separated command names to run")
    parser.add_argument("--scaling", nargs="?", const="all",
                        choices=("all", "pack", "commands", "exchange", "huge"),
                        help="only the scaling tables: pack beside gzip -6, export and import "
                             "beside their peers, the largest files")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    msgtool = os.path.join(build, "src", "msgtool", "msgtool")
    zinflate = os.path.join(build, "bench", "zlib_inflate")
    global MEASURE
    MEASURE = os.path.join(build, "bench", "measure_process")
    work = args.work or tempfile.mkdtemp(prefix="msg-compare-")
    os.makedirs(work, exist_ok=True)
    w = lambda name: os.path.join(work, name)
    if args.scaling:
        if args.scaling in ("all", "pack"):
            scaling(build, work, args.rounds)
        if args.scaling in ("all", "commands"):
            command_scaling(build, work, args.rounds)
        if args.scaling in ("all", "exchange"):
            exchange_scaling(build, work, args.rounds)
        if args.scaling in ("all", "huge"):
            huge_files(build, work, args.rounds)
        if not args.work:
            shutil.rmtree(work)
        return
    block_size = make_inputs(build, work, args.messages, args.max_bytes)

    def fresh(name, source):
        def prepare():
            shutil.copyfile(w(source), w(name))
            for suffix in (".old", ".bak"):
                if os.path.exists(w(name) + suffix):
                    os.remove(w(name) + suffix)
        return prepare

    pairs = [
        Pair("extract",
             lambda: run([msgtool, "extract", w("x.msg")]),
             lambda: run([zinflate, w("block.gz")], stdout=w("block.out")),
             fresh("x.msg", "packed.msg")),
        Pair("convert",
             lambda: run([msgtool, "convert", "--to", "display", "--table"],
                         stdin=w("texts.big5"), stdout=w("texts.gbk")),
             lambda: run(["iconv", "-f", "BIG5", "-t", "GBK"], stdin=w("texts.big5"),
                         stdout=w("texts.iconv"))),
        # The reading mode beside the table's: its display is UTF-8, so its peer is
        # iconv to UTF-8; the target is its time beside the table mode's row above.
        Pair("convert/reading",
             lambda: run([msgtool, "convert", "--to", "display"], stdin=w("texts.big5"),
                         stdout=w("texts.reading")),
             lambda: run(["iconv", "-f", "BIG5", "-t", "UTF-8"], stdin=w("texts.big5"),
                         stdout=w("texts.iconv8"))),
        Pair("dump",
             lambda: run([msgtool, "dump", w("stored.msg"), "--format", "json", "--table"],
                         stdout=w("dump.json")),
             lambda: run(["iconv", "-f", "BIG5", "-t", "UTF-8"], stdin=w("texts.big5"),
                         stdout=w("texts.utf8"))),
        Pair("dump/reading",
             lambda: run([msgtool, "dump", w("stored.msg"), "--format", "json"],
                         stdout=w("dump.reading.json")),
             lambda: run(["iconv", "-f", "BIG5", "-t", "UTF-8"], stdin=w("texts.big5"),
                         stdout=w("texts.utf8r"))),
        Pair("import",
             lambda: run([msgtool, "import", w("i.msg"), w("changed.json"), "--table"]),
             lambda: run([msgtool, "dump", w("stored.msg"), "--format", "json", "--table"],
                         stdout=w("dump2.json")),
             fresh("i.msg", "stored.msg")),
        # The reading mode's import beside the table mode's: no target, for the record.
        Pair("import/reading",
             lambda: run([msgtool, "import", w("j.msg"), w("changed.reading.json")]),
             lambda: run([msgtool, "import", w("k.msg"), w("changed.json"), "--table"]),
             lambda: [fresh("j.msg", "stored.msg")(), fresh("k.msg", "stored.msg")()]),
        Pair("pack",
             lambda: run([msgtool, "pack", w("p.msg")]),
             lambda: run(["gzip", "-6", "-c", w("block.raw")], stdout=w("block.raw.gz")),
             fresh("p.msg", "stored.msg")),
        Pair("pack/zstd",
             lambda: run([msgtool, "pack", w("q.msg")]),
             lambda: run(["zstd", "-3", "-q", "-c", w("block.raw")], stdout=w("block.raw.zst")),
             fresh("q.msg", "stored.msg")),
    ]
    if shutil.which("libdeflate-gunzip"):
        pairs.insert(1, Pair("extract/libdeflate",
                             lambda: run([msgtool, "extract", w("y.msg")]),
                             lambda: run(["libdeflate-gunzip", "-c", w("block.gz")],
                                         stdout=w("block.out2")),
                             fresh("y.msg", "packed.msg")))
    if args.only:
        wanted = set(args.only.split(","))
        pairs = [p for p in pairs if p.name in wanted]
    damaged = []  # the refusal of the 4 GB-claiming file, alone: it has no peer

    for r in range(args.rounds):
        for pair in pairs:
            order = ("ours", "peer") if r % 2 == 0 else ("peer", "ours")
            for side in order:
                if pair.prepare:
                    pair.prepare()
                pair.results[side].append((pair.ours if side == "ours" else pair.peer)())
        damaged.append(run([msgtool, "dump", w("claims4g.msg")], exit_code=1))

    print(f"inputs: {args.messages} messages, a block of {block_size} bytes; "
          f"{args.rounds} interleaved rounds; medians")
    print(f"{'command':20} {'ours cpu':>9} {'peer cpu':>9} {'ratio':>6} "
          f"{'ours wall':>9} {'peer wall':>9} {'ours peak':>10} {'peer peak':>10} "
          f"{'ours faults':>11} {'peer faults':>11}")
    peers = {"extract": "zlib_inflate", "extract/libdeflate": "libdeflate-gunzip",
             "convert": "iconv BIG5>GBK", "dump": "iconv BIG5>UTF-8", "import": "msgtool dump",
             "convert/reading": "iconv BIG5>UTF-8", "dump/reading": "iconv BIG5>UTF-8",
             "import/reading": "msgtool import --table",
             "pack": "gzip -6", "pack/zstd": "zstd -3"}
    # The targets: the CPU ratio ours / peer at most this, and the peak at most
    # this many MB (extract: 1.5 x (packed + unpacked) + 16 MB; dump: its input + 16 MB).
    mb = 1 << 20
    packed_size = os.path.getsize(w("packed.msg")) - 288
    targets = {"extract": (1.0, (1.5 * (packed_size + block_size) + 16 * mb) / mb),
               "convert": (1 / 3, None),
               "dump": (1.0, (os.path.getsize(w("stored.msg")) + 16 * mb) / mb),
               "import": (1.0, None),
               "pack": (3.0, pack_peak_mb(block_size))}
    verdicts = []

    def judge(name, value, limit, unit):
        verdicts.append(f"  {name:28} {value:8.2f}{unit} <= {limit:.2f}{unit}: "
                        f"{'met' if value <= limit else 'missed'}")

    for pair in pairs:
        med = {side: [statistics.median(x[i] for x in pair.results[side]) for i in range(4)]
               for side in ("ours", "peer")}
        o, p = med["ours"], med["peer"]
        print(f"{pair.name:20} {o[0]*1000:7.1f}ms {p[0]*1000:7.1f}ms {o[0]/p[0]:6.2f} "
              f"{o[1]*1000:7.1f}ms {p[1]*1000:7.1f}ms {o[2]/1024:8.1f}MB {p[2]/1024:8.1f}MB "
              f"{o[3]:11.0f} {p[3]:11.0f}   (peer: {peers[pair.name]})")
        if pair.name in targets:
            ratio, peak = targets[pair.name]
            judge(f"{pair.name} cpu ratio", o[0] / p[0], ratio, "")
            if peak is not None:
                judge(f"{pair.name} peak", o[2] / 1024, peak, "MB")
    # The reading mode's rows: no slower than 1.5 x the same command in table mode.
    cpu = {p.name: statistics.median(x[0] for x in p.results["ours"]) for p in pairs}
    for name in ("convert", "dump"):
        if name in cpu and f"{name}/reading" in cpu:
            judge(f"{name} reading / table", cpu[f"{name}/reading"] / cpu[name], 1.5, "")
    if any(p.name == "pack" for p in pairs):
        fresh("packed-size.msg", "stored.msg")()
        run([msgtool, "pack", w("packed-size.msg")])
        judge_packed(w("packed-size.msg"), block_size,
                     args.messages == 65535 and args.max_bytes == 150, judge)
    med = [statistics.median(x[i] for x in damaged) for i in range(4)]
    print(f"{'dump of claims4g.msg':20} {med[0]*1000:7.1f}ms {'':>9} {'':>6} "
          f"{med[1]*1000:7.1f}ms {'':>9} {med[2]/1024:8.1f}MB   (292 bytes claiming 4 GB; refused)")
    judge("claims4g.msg wall", med[1] * 1000, 50, "ms")
    judge("claims4g.msg peak", med[2] / 1024, 32, "MB")
    print("targets (the in-process decoder's is ls11_bench's: Ls11Decode >= 1.5 x "
          "LibdeflateGunzip):")
    print("\n".join(verdicts))
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
