#!/usr/bin/python3
"""Runs a `tamber sim` sweep on a Dask cluster and merges it into one set of outputs.

The seeds are split into tasks; each task runs `tamber sim` on its part of the seeds on a worker
and hands back its three tables. The tables are gathered here and `tamber sim --report-only`
rebuilds summary.json and report.html from them, so the outputs are the ones a single
`tamber sim` on one machine would write.

    scripts/sweep.py --out OUT --runs 64 [--tasks 16] [--scheduler tcp://host:8786] -- \\
        --economy halved.json --baseline assets/GameData.json --strategies greedy,tapper --hours 4

Without --scheduler a local cluster starts (--workers processes). On a real cluster every
worker needs the tamber program and the assets at the same paths as here (or give --tamber).
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TABLES = ("series.csv", "milestones.csv", "games.csv", "sessions.csv")
# What the games were asked to be: the same text from every task.
SETUP = "setup.json"
OUTPUTS = TABLES + (SETUP, "summary.json", "report.html")
# Flags of `tamber sim` that name a file: the file's text travels with the task.
FILE_FLAGS = ("--economy", "--baseline", "--target")
# Flags the sweep sets itself for each task.
OWN_FLAGS = ("--out", "--runs", "--seeds", "--jobs", "--quiet", "--report-only")

ROOT = Path(__file__).resolve().parent.parent


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0], epilog="Flags after -- go to tamber sim.")
    parser.add_argument("--out", required=True, help="folder for the merged outputs")
    parser.add_argument("--runs", type=int, required=True, help="seeds per strategy and economy")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--tasks", type=int, default=0, help="tasks to split the seeds into (default: one per seed)")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler; default: a local cluster")
    parser.add_argument("--connect-timeout", type=float, default=10, help="seconds to wait for --scheduler to answer")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2,
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--jobs", type=int, default=1, help="threads per task (default: 1, a core per task)")
    parser.add_argument("--tamber", default=str(ROOT / "build" / "bin" / "tamber"), help="the tamber program")
    parser.add_argument("sim", nargs=argparse.REMAINDER, help="flags for tamber sim, after --")
    args = parser.parse_args(argv)
    if args.sim and args.sim[0] == "--":
        args.sim = args.sim[1:]
    if args.runs < 1:
        parser.error("--runs must be 1 or more")
    if args.jobs < 1 or args.workers < 1:
        parser.error("--jobs and --workers must be 1 or more")
    if args.first_seed < 0:
        parser.error("--first-seed must be 0 or more")
    for flag in args.sim:
        if flag.split("=")[0] in OWN_FLAGS:
            parser.error(f"{flag} is set by the sweep; give it to sweep.py instead")
    return args


def seed_ranges(first, runs, tasks):
    """Contiguous, nearly equal ranges covering first .. first + runs - 1."""
    tasks = max(1, min(tasks, runs))
    ranges, start = [], first
    for i in range(tasks):
        size = runs // tasks + (1 if i < runs % tasks else 0)
        ranges.append((start, start + size - 1))
        start += size
    return ranges


def carry_files(sim_flags):
    """The sim flags with each named file replaced by (name, text), so a task can recreate it."""
    flags, i = [], 0
    while i < len(sim_flags):
        flag = sim_flags[i]
        name, _, inline = flag.partition("=")
        if name in FILE_FLAGS:
            path = inline if inline else sim_flags[i + 1] if i + 1 < len(sim_flags) else None
            if path is None:
                raise SystemExit(f"sweep: {name} needs a file")
            flags.append((name, Path(path).name, Path(path).read_text()))
            i += 1 if inline else 2
            continue
        flags.append(flag)
        i += 1
    return flags


def run_task(tamber, flags, seeds, jobs):
    """On a worker: runs tamber sim on one range of seeds; returns its tables and the worker's name."""
    with tempfile.TemporaryDirectory(prefix="tamber-sweep-") as work:
        args = [tamber, "sim"]
        for flag in flags:
            if isinstance(flag, tuple):
                name, filename, text = flag
                # Each file in a folder of its own keeps its name, which labels the economy.
                folder = Path(work) / name.strip("-")
                folder.mkdir(exist_ok=True)
                (folder / filename).write_text(text)
                args += [name, str(folder / filename)]
            else:
                args.append(flag)
        out = Path(work) / "out"
        args += ["--seeds", f"{seeds[0]}-{seeds[1]}", "--out", str(out), "--quiet"]
        if jobs > 0:
            args += ["--jobs", str(jobs)]
        done = subprocess.run(args, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"tamber sim --seeds {seeds[0]}-{seeds[1]} failed ({done.returncode}): {done.stderr.strip()}")
        tables = {name: (out / name).read_text() for name in TABLES + (SETUP,)}
        return {"tables": tables, "worker": f"{socket.gethostname()}:{os.getpid()}", "seeds": seeds}


def merge(results):
    """Each table once with its header, the rows of every task after it."""
    merged = {}
    for name in TABLES:
        texts = [r["tables"][name] for r in results]
        header = texts[0].split("\n", 1)[0]
        for text in texts:
            if text.split("\n", 1)[0] != header:
                raise RuntimeError(f"the tasks wrote {name} with different columns")
        rows = "".join(text.split("\n", 1)[1] for text in texts)
        merged[name] = header + "\n" + rows
    setups = {r["tables"][SETUP] for r in results}
    if len(setups) != 1:
        raise RuntimeError(f"the tasks wrote different {SETUP} files: they did not play the same setup")
    merged[SETUP] = setups.pop()
    return merged


def write_outputs(out, tamber, merged):
    """Builds every output in a folder beside OUT, then moves each file in whole."""
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix=".sweep-", dir=out) as staging:
        for name, text in merged.items():
            (Path(staging) / name).write_text(text)
        done = subprocess.run([tamber, "sim", "--report-only", staging], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"tamber sim --report-only failed: {done.stderr.strip()}")
        for name in OUTPUTS:
            os.replace(Path(staging) / name, out / name)


class NoScheduler(Exception):
    pass


def client_for(args):
    from distributed import Client, LocalCluster

    if args.scheduler:
        try:
            return Client(args.scheduler, timeout=args.connect_timeout), None
        except (OSError, TimeoutError) as error:
            raise NoScheduler(f"no Dask scheduler answers at {args.scheduler} within {args.connect_timeout:g} s "
                              f"({type(error).__name__})") from None
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
    return Client(cluster), cluster


def close(client, cluster):
    """Closes the client and the local cluster; a remote scheduler gone by now is no error."""
    try:
        client.close(timeout=10)
    except (OSError, TimeoutError):
        pass
    if cluster is not None:
        cluster.close()


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)
    tamber = str(Path(args.tamber).resolve())
    if not os.access(tamber, os.X_OK):
        print(f"sweep: no tamber program at {tamber} (make build, or --tamber PATH)", file=sys.stderr)
        return 1
    flags = carry_files(args.sim)
    tasks = args.tasks or args.runs
    ranges = seed_ranges(args.first_seed, args.runs, tasks)
    started = time.monotonic()
    try:
        client, cluster = client_for(args)
    except NoScheduler as error:
        print(f"sweep: {error}", file=sys.stderr)
        return 1
    try:
        futures = [client.submit(run_task, tamber, flags, seeds, args.jobs, pure=False) for seeds in ranges]
        results = client.gather(futures)
    except RuntimeError as error:
        print(f"sweep: {error}", file=sys.stderr)
        return 1
    finally:
        close(client, cluster)
    try:
        write_outputs(args.out, tamber, merge(results))
    except RuntimeError as error:
        print(f"sweep: {error}", file=sys.stderr)
        return 1
    workers = sorted({r["worker"] for r in results})
    run = {"wallSeconds": time.monotonic() - started, "tasks": len(ranges), "workers": workers, "jobsPerTask": args.jobs}
    (Path(args.out) / "run.json").write_text(json.dumps(run) + "\n")
    print(f"sweep: {len(ranges)} tasks on {len(workers)} workers ({', '.join(workers)}); wrote {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
