#!/usr/bin/env python3
"""Copies the assets the WebAssembly module embeds into OUT (all but the sounds, which the page
synthesizes, and the notes), each JSON file without the blanks between its tokens: the shipped
files are written for people to read, and the module carries them to every first visit.
Strings, numbers and their order are kept byte for byte, and each copy is checked to read back
as the same value, so a file that is no JSON fails the build. Files no longer in SOURCE_DIR
are removed from OUT.

    pack_assets.py SOURCE_DIR OUT_DIR STAMP
"""
import json
import pathlib
import sys

BLANKS = " \t\r\n"
LEFT_OUT = {".wav", ".md"}


def compact(text: str) -> str:
    """The text without whitespace outside strings."""
    out = []
    in_string = False
    i = 0
    while i < len(text):
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif c not in BLANKS:
            out.append(c)
        i += 1
    return "".join(out)


def main(source: str, out: str, stamp: str) -> int:
    source_dir, out_dir = pathlib.Path(source), pathlib.Path(out)
    kept = set()
    for path in sorted(p for p in source_dir.rglob("*") if p.is_file() and p.suffix not in LEFT_OUT):
        data = path.read_bytes()
        if path.suffix == ".json":
            text = data.decode("utf-8")
            packed = compact(text)
            try:
                same = json.loads(packed) == json.loads(text)
            except json.JSONDecodeError as error:
                print(f"pack_assets.py: {path} is no JSON: {error}", file=sys.stderr)
                return 1
            if not same:
                print(f"pack_assets.py: {path} does not read back the same without its blanks", file=sys.stderr)
                return 1
            data = packed.encode("utf-8")
        target = out_dir / path.relative_to(source_dir)
        kept.add(target)
        target.parent.mkdir(parents=True, exist_ok=True)
        if not target.exists() or target.read_bytes() != data:
            target.write_bytes(data)
    for stale in [p for p in out_dir.rglob("*") if p.is_file() and p not in kept]:
        stale.unlink()
    pathlib.Path(stamp).touch()
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
