#!/usr/bin/env python3
"""Writes a compile database that lets clang-tidy read the sources only the WebAssembly build
compiles (the .cpp files under a web/ folder that the native build leaves out).

clang-tidy runs with the host's compiler and standard library: the WebAssembly build's own
commands (emscripten's clang, libc++, wasm32 target) are not what clang-tidy 14 can parse. Each
web file gets the flags of a native file of its layer instead, with emscripten's own headers
(<emscripten/...>, from the emscripten package) on the include path. The one header emscripten
generates at its first build, emscripten/version.h, is written here from the package's version.

    scripts/web_compile_commands.py NATIVE_BUILD OUT_DIR   # writes OUT_DIR/compile_commands.json
"""
import json
import os
import pathlib
import shlex
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EMSCRIPTEN = pathlib.Path(os.environ.get("EMSCRIPTEN_ROOT", "/usr/share/emscripten"))


def shim_includes(out):
    """OUT/include, holding emscripten's headers and the generated version.h."""
    include = out / "include"
    include.mkdir(parents=True, exist_ok=True)
    headers = EMSCRIPTEN / "system" / "include" / "emscripten"
    if not (headers / "emscripten.h").is_file():
        sys.exit(f"{sys.argv[0]}: no emscripten headers at {headers} (set EMSCRIPTEN_ROOT)")
    link = include / "emscripten"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(headers)
    major, minor, tiny = (EMSCRIPTEN / "emscripten-version.txt").read_text().strip().strip('"').split(".")
    (include / "version.h").write_text(
        f"#define __EMSCRIPTEN_major__ {major}\n#define __EMSCRIPTEN_minor__ {minor}\n"
        f"#define __EMSCRIPTEN_tiny__ {tiny}\n")
    return include


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} NATIVE_BUILD OUT_DIR")
    native = json.loads((pathlib.Path(sys.argv[1]) / "compile_commands.json").read_text())
    out = pathlib.Path(sys.argv[2]).resolve()
    include = shim_includes(out)
    known = {pathlib.Path(e["file"]).resolve() for e in native}
    entries = []
    for layer in ("platform", "app"):
        model = next((e for e in native if pathlib.Path(e["file"]).resolve().is_relative_to(ROOT / layer)), None)
        if model is None:
            sys.exit(f"{sys.argv[0]}: no native file of {layer}/ in {sys.argv[1]}")
        for source in sorted((ROOT / layer).rglob("web/*.cpp")):
            if source.resolve() in known:
                continue
            args = shlex.split(model["command"]) if "command" in model else list(model["arguments"])
            # The model's own file and output give way to this one's; sanitizers do not matter here.
            args = [a for a in args if not a.startswith(("-fsanitize", "-fno-sanitize")) and a != "-Werror"]
            at = args.index("-c")
            del args[at:at + 2]
            if "-o" in args:
                at = args.index("-o")
                del args[at:at + 2]
            args += ["-isystem", str(include), "-c", str(source)]
            entries.append({"directory": model["directory"], "file": str(source), "arguments": args})
    out.mkdir(parents=True, exist_ok=True)
    (out / "compile_commands.json").write_text(json.dumps(entries, indent=1) + "\n")
    print(f"{len(entries)} web files in {out / 'compile_commands.json'}")


if __name__ == "__main__":
    main()
