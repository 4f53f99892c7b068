#!/usr/bin/env python3
"""Damages a played data folder's prefs.sqlite in every way of one kind, one damage at a time,
starts the game on each and counts what it came back with.

    scripts/corruption_sweep.py --tamber build/bin/tamber [--seconds 60] [--flips 400] [--rounds 10]

Kinds: the file cut at every multiple of 512 bytes, and one bit flipped at --flips places spread
over the file. Each outcome compares the progress the game starts from (money, jugglers, floors,
upgrades and skins of the status line) with: "same" (the played game), "second copy" (the record's
second copy, a few game seconds older), "default" (the game started over), "other" (none of these:
entries of both). Then --rounds damages of the same kinds in a row on one folder, with play between,
and `tamber save restore` of the copy `save list` marks as holding the most progress (when one
holds more than the record in use): the progress must be at least that of before the first damage.
"""

import argparse
import json
import random
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

PLAY = ["--bot", "greedy", "--consent", "yes", "--seed", "1"]


def run(tamber, data, seconds, play=True):
    args = [tamber, "run", "--data", str(data), "--seconds", str(seconds)] + (PLAY if play else ["--seed", "1"])
    result = subprocess.run(args, capture_output=True, text=True, timeout=600)
    lines = [line for line in result.stdout.splitlines() if line.startswith("{")]
    if not lines:
        sys.exit(f"tamber run gave no status line (exit {result.returncode}): {result.stderr[-400:]}")
    return json.loads(lines[-1]), result


# What a status line says of the player's progress: the record the game started from.
PROGRESS = ("money", "jugglers", "floorsOwned", "styleIndex", "incomeIndex", "merges", "skinsOwned")


def progress_read(tamber, data):
    """The progress of the record a game on `data` starts from (a run of no time)."""
    line, _ = run(tamber, data, 0, play=False)
    return tuple(json.dumps(line[key]) for key in PROGRESS)


def worth_in_use(tamber, data):
    """`tamber save list`'s progress of the record in use, or None."""
    listing = subprocess.run([tamber, "save", "list", "--data", str(data)], capture_output=True, text=True).stdout
    found = re.search(r"^in use: .*progress \$(\d+)", listing, re.M)
    return (int(found.group(1)) if found else None), listing


def cut(path, offset):
    with open(path, "r+b") as file:
        file.truncate(offset)


def flip(path, offset, bit):
    with open(path, "r+b") as file:
        file.seek(offset)
        byte = file.read(1)
        file.seek(offset)
        file.write(bytes([byte[0] ^ (1 << bit)]))


def damages(size, flips, rng):
    for offset in range(0, size, 512):
        yield f"cut at {offset}", lambda p, o=offset: cut(p, o)
    for n in range(flips):
        offset = (n * size) // flips + rng.randrange(max(1, size // flips))
        bit = rng.randrange(8)
        yield f"bit {bit} of byte {offset}", lambda p, o=min(offset, size - 1), b=bit: flip(p, o, b)


def sweep(tamber, base, flips, rng, damaged="prefs.sqlite"):
    with tempfile.TemporaryDirectory() as folder:
        played = progress_read(tamber, shutil.copytree(base, Path(folder) / "played"))
        second = Path(folder) / "second"
        shutil.copytree(base, second)
        (second / "prefs.sqlite").unlink()
        second = progress_read(tamber, second)
        default = progress_read(tamber, Path(folder) / "default")
    size = (base / damaged).stat().st_size
    counts = {"cut": {}, "bit": {}}
    worst = []
    for what, damage in damages(size, flips, rng):
        with tempfile.TemporaryDirectory() as folder:
            trial = Path(folder) / "data"
            shutil.copytree(base, trial)
            damage(trial / damaged)
            got = progress_read(tamber, trial)
        outcome = ("same" if got == played else "second copy" if got == second
                   else "default" if got == default else "other")
        kind = counts["cut" if what.startswith("cut") else "bit"]
        kind[outcome] = kind.get(outcome, 0) + 1
        if outcome in ("default", "other"):
            worst.append(f"{what}: {outcome} {dict(zip(PROGRESS, got))}")
    return played, second, default, size, counts, worst


def rounds(tamber, work, count, rng):
    before, _ = worth_in_use(tamber, work)
    for n in range(count):
        size = (work / "prefs.sqlite").stat().st_size
        if rng.random() < 0.5:
            cut(work / "prefs.sqlite", rng.randrange(0, size, 512))
        else:
            flip(work / "prefs.sqlite", rng.randrange(size), rng.randrange(8))
        run(tamber, work, 10)
    in_use, listing = worth_in_use(tamber, work)
    most = [line.split()[0] for line in listing.splitlines() if "<- most progress" in line]
    restored = in_use
    if most:
        subprocess.run([tamber, "save", "restore", most[0], "--data", str(work)], check=True, capture_output=True)
        restored, _ = worth_in_use(tamber, work)
    return before, in_use, most, restored, listing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tamber", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--flips", type=int, default=400)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--file", default="prefs.sqlite", help="the file of the folder the single damages hit")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    with tempfile.TemporaryDirectory() as folder:
        base = Path(folder) / "base"
        line, _ = run(options.tamber, base, options.seconds)
        played, second, default, size, counts, worst = sweep(options.tamber, base, options.flips, rng, options.file)
        print(f"played {options.seconds} s (status line money {line['money']}); {options.file} {size} bytes")
        for name, read in (("played", played), ("second copy", second), ("default", default)):
            print(f"  {name}: " + ", ".join(f"{k} {v}" for k, v in zip(PROGRESS, read)))
        for kind, outcomes in counts.items():
            total = sum(outcomes.values())
            print(f"{kind}: {total} damages: " + ", ".join(f"{k} {v}" for k, v in sorted(outcomes.items())))
        for line_ in worst[:20]:
            print("  " + line_)
        work = Path(folder) / "rounds"
        shutil.copytree(base, work)
        before, in_use, most, restored, listing = rounds(options.tamber, work, options.rounds, rng)
        print(f"{options.rounds} damages in a row, 10 s of play after each: progress before the first ${before}, "
              f"in use after the last ${in_use}, most progress {most[0] if most else 'none marked'}, "
              f"after its restore ${restored}")
        print(re.sub(r"^", "  ", listing.rstrip(), flags=re.M))
        ok = restored is not None and before is not None and restored >= before
        print("restore brings back the progress of before the first damage: " + ("yes" if ok else "NO"))
        return 0 if ok and not counts["cut"].get("default") and not counts["bit"].get("default") else 1


if __name__ == "__main__":
    sys.exit(main())
