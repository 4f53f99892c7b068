#!/usr/bin/env bash
# Installs the Debian packages the build needs, but only those whose tool or header is missing:
# when everything is present, apt is never called.
set -euo pipefail

missing=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
need_cmd() { have_cmd "$2" || missing+=("$1"); }
need_file() { [[ -e "$2" ]] || missing+=("$1"); }

{ have_cmd g++ && have_cmd make; } || missing+=(build-essential)
need_cmd cmake cmake
need_cmd ninja-build ninja
need_cmd clang-tidy run-clang-tidy
need_file libgtest-dev /usr/include/gtest/gtest.h
need_file libgmock-dev /usr/include/gmock/gmock.h
need_file libbenchmark-dev /usr/include/benchmark/benchmark.h
need_file libsqlite3-dev /usr/include/sqlite3.h
need_file libssl-dev /usr/include/openssl/md5.h
# The fuzz targets: Debian's clang with its libFuzzer, ASan and UBSan runtimes.
need_cmd clang clang++
compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-dev)
{ have_cmd em++ && [[ -e /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ]]; } || missing+=(emscripten)
need_cmd nodejs node
need_cmd npm npm
# scripts/sweep.py runs simulations on a Dask cluster (Debian's Python, not another one on the PATH).
{ [[ -x /usr/bin/python3 ]] && /usr/bin/python3 -c 'import distributed' >/dev/null 2>&1; } || missing+=(python3-distributed)
# The browser tests drive Debian's chromium headless (never a downloaded browser).
{ have_cmd chromium || [[ -n "${CHROMIUM:-}" ]]; } || missing+=(chromium)

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
