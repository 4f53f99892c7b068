#!/usr/bin/python3
"""pack_assets.py: the module's assets without their blanks, the same values read back."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
import pack_assets  # noqa: E402


def pack(source, out):
    return subprocess.run([sys.executable, str(ROOT / "scripts" / "pack_assets.py"), str(source), str(out),
                           str(Path(out).parent / "stamp")], capture_output=True, text=True)


class PackAssetsTest(unittest.TestCase):
    def test_blanks_go_only_outside_strings(self):
        cases = [
            ('{ "a" : [ 1 , 2.50 ] }', '{"a":[1,2.50]}'),
            ('{"name": "two  words\\t"}', '{"name":"two  words\\t"}'),
            ('["a \\" b", "c\\\\", " d "]', '["a \\" b","c\\\\"," d "]'),
            ('{\n  "x": -1e-05,\r\n  "y": true\n}\n', '{"x":-1e-05,"y":true}'),
        ]
        for text, packed in cases:
            self.assertEqual(pack_assets.compact(text), packed, text)

    def test_the_shipped_assets_read_back_the_same(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "assets"
            self.assertEqual(pack(ROOT / "assets", out).returncode, 0)
            shipped = sorted(p.relative_to(ROOT / "assets") for p in (ROOT / "assets").rglob("*")
                             if p.is_file() and p.suffix not in {".wav", ".md"})
            self.assertEqual(sorted(p.relative_to(out) for p in out.rglob("*") if p.is_file()), shipped)
            for name in shipped:
                if name.suffix == ".json":
                    self.assertEqual(json.loads((out / name).read_text()), json.loads((ROOT / "assets" / name).read_text()))

    def test_a_broken_file_fails_and_a_removed_one_goes(self):
        with tempfile.TemporaryDirectory() as tmp:
            source, out = Path(tmp) / "src", Path(tmp) / "out"
            source.mkdir()
            (source / "kept.json").write_text('{ "a": 1 }')
            (out / "gone").mkdir(parents=True)
            (out / "gone" / "old.json").write_text("{}")
            self.assertEqual(pack(source, out).returncode, 0)
            self.assertEqual([p.name for p in out.rglob("*.json")], ["kept.json"])
            (source / "broken.json").write_text('{"a": 1')
            run = pack(source, out)
            self.assertEqual(run.returncode, 1)
            self.assertIn("broken.json", run.stderr)


if __name__ == "__main__":
    unittest.main()
