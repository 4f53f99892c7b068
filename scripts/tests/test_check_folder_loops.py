#!/usr/bin/python3
"""check_folder_loops.py on copies of game/ with one include added or taken away: a loop of two or
three folders fails naming its path, an explained upward include that is gone fails as stale,
and the tree as it is passes.

    test_check_folder_loops.py
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
CHECK = ROOT / "scripts" / "check_folder_loops.py"


class FolderLoopsTest(unittest.TestCase):
    def setUp(self):
        self.fresh_copy()

    def fresh_copy(self):
        folder = tempfile.TemporaryDirectory(prefix="tamber-folder-loops-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        shutil.copytree(ROOT / "game", self.root / "game")

    def run_check(self):
        done = subprocess.run([sys.executable, str(CHECK), str(self.root)], capture_output=True, text=True)
        return done.returncode, done.stdout

    def edit(self, path, old, new):
        file = self.root / path
        text = file.read_text()
        self.assertIn(old, text)
        file.write_text(text.replace(old, new, 1))

    def test_the_tree_as_it_is_has_no_loop(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_loop_of_two_or_of_three_folders_fails_naming_its_path(self):
        cases = [
            # state is included by every folder: any include of another from it closes a loop.
            ("game/state/GameManager.cpp", "settings/Haptics.h", "state -> settings -> state"),
            # shop -> interface -> bonus, closed by the bonus reaching the shop.
            ("game/bonus/Bonus.cpp", "shop/ShopManager.h", "bonus -> shop -> interface -> bonus"),
        ]
        for path, header, loop in cases:
            with self.subTest(loop):
                self.fresh_copy()
                self.edit(path, '#include "game/state/EventManager.h"\n',
                          f'#include "game/state/EventManager.h"\n#include "game/{header}"\n')
                code, out = self.run_check()
                self.assertEqual(code, 1)
                self.assertIn(loop, out)
                self.assertIn(path, out)

    def test_an_explained_include_that_is_gone_fails_as_stale(self):
        self.edit("game/roster/JuggleController.cpp", '#include "game/shop/ShopManager.h"\n', "")
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("game/roster no longer includes game/shop", out)


if __name__ == "__main__":
    unittest.main()
