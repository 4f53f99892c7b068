# Entry points; see README.md. Every target installs missing Debian packages first.
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c

# All cores of this machine (a later one may have only 2).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Emscripten's JS tools find their node modules here.
export NODE_PATH ?= /usr/share/nodejs

.PHONY: all deps test asan tidy tidy-sources wasm web-test web-budget web-bench web-lighthouse fuzz fuzz-build fuzz-smoke report \
	report-test build debug play bench soak format clean

all: build

deps:
	@bash scripts/deps.sh

# Sanitizer build + every native test, clang-tidy over the sources, then the WebAssembly build so
# no change can break it, the browser tests and the page's size budget, the report page of
# `tamber sim` checked in the browser, and a few seconds of each fuzz target so they keep
# building and running.
test: asan tidy-sources wasm web-test web-budget report-test fuzz-smoke

asan: deps report
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

wasm: deps
	cmake --preset wasm
	cmake --build --preset wasm -j $(JOBS)

# clang-tidy with the checks of .clang-tidy, over the native compile commands of the asan build;
# any finding fails. `tidy-sources` (part of `make test`) reads the game and SDK sources, `tidy`
# the tests and benchmarks too. Both then read the files only the WebAssembly build compiles
# (platform/web, app/web/WebBridge, ...), from a database of native commands with emscripten's
# headers on the path (scripts/web_compile_commands.py).
TIDY_ARGS = -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-sign-conversion
TIDY_FAIL = { sed 's/\x1b\[[0-9;]*m//g' build/tidy.log | grep -E '(warning|error):' | sort -u; echo "tidy: see build/tidy.log"; exit 1; }
TIDY_WEB = python3 scripts/web_compile_commands.py build/asan build/tidy-web >/dev/null \
	&& run-clang-tidy -p build/tidy-web $(TIDY_ARGS) '$(CURDIR)/(platform|app)/' >> build/tidy.log 2>&1
tidy: deps
	cmake --preset asan >/dev/null
	run-clang-tidy -p build/asan $(TIDY_ARGS) '$(CURDIR)/(engine|platform|store|game|sdk|app|tests|bench)/' > build/tidy.log 2>&1 \
	    || $(TIDY_FAIL)
	$(TIDY_WEB) || $(TIDY_FAIL)

tidy-sources: deps
	cmake --preset asan >/dev/null
	run-clang-tidy -p build/asan $(TIDY_ARGS) '$(CURDIR)/(engine|platform|store|game|sdk|app)/' > build/tidy.log 2>&1 \
	    || $(TIDY_FAIL)
	$(TIDY_WEB) || $(TIDY_FAIL)

# Hook for the browser tests: does nothing until web/package.json exists.
web-test: wasm
	@if [[ -f web/package.json ]]; then \
	    cd web; \
	    if [[ -f package-lock.json ]]; then npm ci --no-audit --no-fund; \
	    else npm install --no-audit --no-fund; fi; \
	    npm run --if-present test; \
	else \
	    echo "web-test: no web/package.json yet, skipped"; \
	fi

# The page's files as served (brotli) against web/budget.json; fails naming the file that grew.
web-budget: wasm
	cd web && if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then \
	    npm ci --no-audit --no-fund; fi
	cd web && npm run --silent build
	cd web && node budget.mjs

# The page in headless Chromium: bytes as served, start times, and the frame figures at 24
# jugglers at 1x and 4x CPU throttle. WEB_BENCH="old=/path/to/dist new=dist" compares built
# pages side by side in one run; WEB_BENCH_RUNS=N runs (default 3).
WEB_BENCH ?=
WEB_BENCH_RUNS ?= 3
web-bench: wasm
	cd web && if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then \
	    npm ci --no-audit --no-fund; fi
	cd web && npm run --silent build
	cd web && node bench/page.mjs --runs $(WEB_BENCH_RUNS) $(WEB_BENCH)

# Lighthouse's mobile scores of the page (and of WEB_BENCH's pages side by side) with the
# machine's load. Lighthouse is installed apart from the page's packages, in build/lighthouse
# (12.2.3: later versions want a newer Node); not part of `make test`.
LIGHTHOUSE_VERSION ?= 12.2.3
web-lighthouse: wasm
	cd web && if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then \
	    npm ci --no-audit --no-fund; fi
	if [[ ! -x build/lighthouse/node_modules/.bin/lighthouse ]]; then \
	    npm install --prefix build/lighthouse --no-audit --no-fund --save-exact lighthouse@$(LIGHTHOUSE_VERSION); fi
	cd web && npm run --silent build
	cd web && LIGHTHOUSE="$(CURDIR)/build/lighthouse/node_modules/.bin/lighthouse" node bench/lighthouse.mjs --runs $(WEB_BENCH_RUNS) $(WEB_BENCH)

# The libFuzzer targets of fuzz/ (clang, ASan and UBSan), each run FUZZ_SECONDS from the seed
# corpus in fuzz/corpus/; the executions per target are printed at the end.
FUZZ_SECONDS ?= 180
fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target tamber_fuzz

fuzz: fuzz-build
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	bash scripts/fuzz.sh 5

# The page template `tamber sim` fills in: report/dist/report.html, Chart.js bundled into it.
report: deps
	cd report && if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then \
	    npm ci --no-audit --no-fund; fi
	cd report && node build.mjs

# The report of a real simulation opened in headless Chromium; the screenshot lands in
# report/test-results/. Uses the sanitizer build's program.
report-test: asan
	cd report && TAMBER="$(CURDIR)/build/asan/bin/tamber" npm test

# Release build; leaves build/bin/tamber.
build: deps report
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tamber

debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

# The game in the browser: the WebAssembly core and the front end built into web/dist, served
# on http://127.0.0.1:$(PORT)/ (PORT=0 picks a free port).
PORT ?= 8080
play: wasm
	cd web && if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then \
	    npm ci --no-audit --no-fund; fi
	cd web && npm run --silent build
	cd web && PORT=$(PORT) node serve.mjs

# Every strategy for SOAK_RUNS seeds of SOAK_HOURS hours each, every game watched as it plays;
# fails on any stall or broken invariant and names the first games that had one. Minutes, not
# part of `make test`, which plays a short form (SoakTest).
SOAK_RUNS ?= 200
SOAK_HOURS ?= 8
soak: build
	build/bin/tamber sim --strategies greedy,tapper,idle,adwatcher,casual --runs $(SOAK_RUNS) \
	    --hours $(SOAK_HOURS) --sample 600 --out build/soak --strict

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tamber_bench
	build/release/bin/tamber_bench

format:
	git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r clang-format -i

clean:
	rm -rf build
