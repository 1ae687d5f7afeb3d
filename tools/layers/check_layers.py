#!/usr/bin/env python3
"""Checks that each wing of msgcore includes only the wings below it, and that no
header of the core includes another in a cycle. Prints the wings, the includes that
run back up and the cycles found; exits 1 if there is any of either."""
import re
import sys
from pathlib import Path

# Bottom to top: a wing may include its own folder and those before it.
WINGS = ["error", "platform", "codec", "format", "text", "report", "edit"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"msgcore/([a-z]+)/([A-Za-z0-9_]+\.h)"', re.M)


def main(core: Path) -> int:
    files = sorted(p for p in core.rglob("*") if p.suffix in (".h", ".cpp"))
    up, graph = [], {}
    for path in files:
        wing = path.relative_to(core).parts[0]
        if wing not in WINGS:
            up.append(f"{path.relative_to(core)}: not in a wing")
            continue
        name = f"{wing}/{path.name}"
        graph[name] = []
        for target_wing, header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = f"{target_wing}/{header}"
            graph[name].append(target)
            if target_wing not in WINGS or WINGS.index(target_wing) > WINGS.index(wing):
                up.append(f"{name} -> {target}")

    # Cycles among headers: a depth-first walk that meets a header still on its path.
    cycles, state = [], {}

    def walk(node, path):
        state[node] = 1
        for nxt in graph.get(node, []):
            if not nxt.endswith(".h"):
                continue
            if state.get(nxt) == 1:
                cycles.append(" -> ".join(path[path.index(nxt):] + [nxt]))
            elif nxt not in state:
                walk(nxt, path + [nxt])
        state[node] = 2

    for node in graph:
        if node.endswith(".h") and node not in state:
            walk(node, [node])

    counts = {w: sum(1 for n in graph if n.startswith(w + "/")) for w in WINGS}
    print("wings:", ", ".join(f"{w} ({counts[w]} files)" for w in WINGS))
    print(f"includes running back up: {len(up)}")
    for line in up:
        print("  " + line)
    print(f"cycles: {len(cycles)}")
    for line in cycles:
        print("  " + line)
    return 1 if up or cycles else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1] if len(sys.argv) > 1 else "src/msgcore")))
