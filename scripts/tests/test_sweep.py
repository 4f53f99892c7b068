#!/usr/bin/python3
"""sweep.py on a real local Dask cluster of two workers gives the outputs of one tamber sim.

    test_sweep.py TAMBER    (the program to run; ctest passes the one it built)
"""

import json
import socket
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
SWEEP = ROOT / "scripts" / "sweep.py"
TAMBER = sys.argv.pop(1) if len(sys.argv) > 1 else str(ROOT / "build" / "bin" / "tamber")
GAMES = ["--strategies", "greedy,tapper", "--hours", "0.05", "--dt", "0.1", "--sample", "30", "--assets", str(ROOT / "assets")]


def read(folder, name):
    return (Path(folder) / name).read_text()


class SweepTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tamber-sweep-test-")
        self.root = Path(self.dir.name)
        shipped = json.loads((ROOT / "assets" / "GameData.json").read_text())
        self.patch = self.root / "halved-floors.json"
        self.patch.write_text(json.dumps({"CostNewFloor": [p / 2 for p in shipped["CostNewFloor"]]}))

    def tearDown(self):
        self.dir.cleanup()

    def sweep(self, out, *more):
        return subprocess.run([sys.executable, str(SWEEP), "--out", str(out), "--tamber", TAMBER, "--workers", "2", *more],
                              capture_output=True, text=True, timeout=600)

    def test_three_tasks_on_two_workers_write_what_one_run_writes(self):
        games = GAMES + ["--economy", str(self.patch), "--baseline", str(ROOT / "assets" / "GameData.json")]
        # A cluster of its own, reached by its address as a real one would be.
        from distributed import LocalCluster

        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            swept = self.sweep(self.root / "swept", "--scheduler", cluster.scheduler_address, "--runs", "5", "--tasks", "3",
                               "--jobs", "1", "--", *games)
        self.assertEqual(swept.returncode, 0, swept.stderr)
        self.assertIn("3 tasks on 2 workers", swept.stdout)
        whole = subprocess.run([TAMBER, "sim", "--out", str(self.root / "whole"), "--runs", "5", "--quiet", *games],
                               capture_output=True, text=True)
        self.assertEqual(whole.returncode, 0, whole.stderr)
        for name in ("series.csv", "milestones.csv", "games.csv", "sessions.csv", "setup.json", "summary.json", "report.html"):
            with self.subTest(name):
                self.assertEqual(read(self.root / "swept", name), read(self.root / "whole", name))
        self.assertEqual([p.name for p in (self.root / "swept").iterdir() if p.name.startswith(".")], [])

    def test_a_scheduler_nobody_answers_is_one_line(self):
        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            port = free.getsockname()[1]
        swept = self.sweep(self.root / "swept", "--scheduler", f"tcp://127.0.0.1:{port}", "--connect-timeout", "2",
                           "--runs", "1", "--", *GAMES)
        self.assertEqual(swept.returncode, 1, swept.stdout + swept.stderr)
        self.assertEqual(swept.stderr.strip().splitlines(), [f"sweep: no Dask scheduler answers at tcp://127.0.0.1:{port} "
                                                             "within 2 s (OSError)"])

    def test_a_failing_task_fails_the_sweep_and_writes_nothing(self):
        swept = self.sweep(self.root / "swept", "--runs", "2", "--tasks", "2", "--", *GAMES, "--strategies", "speedrunner")
        self.assertEqual(swept.returncode, 1, swept.stdout + swept.stderr)
        self.assertIn("unknown strategy 'speedrunner'", swept.stderr)
        self.assertFalse((self.root / "swept" / "summary.json").exists())


if __name__ == "__main__":
    unittest.main()
