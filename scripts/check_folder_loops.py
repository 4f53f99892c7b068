#!/usr/bin/env python3
"""Fails when the folders of game/ include each other in a loop.

game/ is one library, so nothing else stops a subfolder from including one that includes it back.
The folders are read as layers: every include of another folder's header is an edge, and the
edges must form no cycle, of two folders or of more. The few edges that run against the layers on
purpose are listed in KEPT with their reason; they are left out of the search, and one that no
longer exists fails too, so the list cannot go stale.

    scripts/check_folder_loops.py [ROOT]   # exit 0 when there is no loop; ctest runs it
"""
import pathlib
import re
import sys

# (from, to): why the lower folder reaches up. Each is a component of the juggler reading, on its
# own timers, a value that the game's design has it read straight from the component above.
KEPT = {
    ("roster", "interface"): "JuggleController takes the panel's speed meter (UIManager::SpeedSlider) at its start",
    ("roster", "patterns"): "JuggleController plays the kick style the patterns chose (PatternManager::AnimType)",
    ("roster", "shop"): "JuggleController dresses its ball in the skin the shop chose (ShopManager::BallTypeEnum)",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([A-Za-z0-9_]+)/', re.M)


def edges(root):
    """{(from, to): [file, ...]} of the includes between game/ subfolders."""
    found = {}
    for path in sorted((root / "game").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        here = path.relative_to(root / "game").parts[0]
        for there in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if there != here:
                found.setdefault((here, there), []).append(str(path.relative_to(root)))
    return found


def find_cycle(graph):
    """A list of folders that loops back to its first, or None."""
    state = {}  # folder: 1 while on the walk's path, 2 once done
    path = []

    def walk(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = walk(nxt)
                if cycle:
                    return cycle
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = walk(node)
            if cycle:
                return cycle
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = edges(root)
    failed = False
    for edge in sorted(set(KEPT) - set(found)):
        print(f"game/{edge[0]} no longer includes game/{edge[1]}: drop it from KEPT in {sys.argv[0]}")
        failed = True
    graph = {}
    for (here, there) in found:
        if (here, there) not in KEPT:
            graph.setdefault(here, set()).add(there)
    cycle = find_cycle(graph)
    if cycle:
        print("a loop between game/ folders: " + " -> ".join(cycle))
        for here, there in zip(cycle, cycle[1:]):
            print(f"  {here} -> {there}: " + ", ".join(found[(here, there)]))
        print("cut it (an event of game/state/EventManager.h needs no include of the receiver),"
              " or explain the upward edge in KEPT")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
