#!/usr/bin/env bash
# Plays the same games with a build of `tamber` and compares what they decide against a reference
# made earlier, so that a change meant to leave the game as it is can be shown to:
#   - the `tamber sim` tables of every strategy, 3 seeds, 2 hours (games.csv without its wall time);
#   - the status line of a greedy hour played by `tamber run`, without wallSeconds;
#   - an adwatcher half hour at 0.05 s with consent refused: its status line and its event log,
#     with the ids drawn from the cryptographic source and the install time blanked;
#   - the warnings and errors both runs print.
#
#   scripts/check_identity.sh make  REF_DIR [TAMBER]   # writes the reference
#   scripts/check_identity.sh check REF_DIR [TAMBER]   # exit 0 when every file is byte-identical
#
# TAMBER defaults to build/bin/tamber (`make build`). A copied program needs TAMBER_ASSETS.
set -euo pipefail

usage() { echo "usage: $0 make|check REF_DIR [TAMBER]" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
mode=$1
ref=$2
root=$(cd "$(dirname "$0")/.." && pwd)
tamber=${3:-$root/build/bin/tamber}
export TAMBER_ASSETS=${TAMBER_ASSETS:-$root/assets}
[[ $mode == make || $mode == check ]] || usage
[[ -x $tamber ]] || { echo "$0: no program at $tamber" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir -p "$out"

status_line() { sed -E 's/"wallSeconds":[^,]*,//' "$1"; }
blank_ids() {
    sed -E 's/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/UUID/g; s/_[0-9]{9,}_/_TIME_/g' "$1"
}

# The lab's tables.
"$tamber" sim --strategies greedy,tapper,idle,adwatcher,casual --runs 3 --hours 2 --quiet --out "$work/sim" >/dev/null
cp "$work/sim/series.csv" "$work/sim/milestones.csv" "$work/sim/summary.json" "$out/"
cut -d, -f1-11 "$work/sim/games.csv" >"$out/games.csv"

# The greedy hour, observed.
"$tamber" run --data "$work/greedy" --seconds 3600 --bot greedy --consent yes --seed 1 >"$work/greedy.out" \
    2>"$out/greedy-log.txt"
status_line "$work/greedy.out" >"$out/greedy-status.json"

# The adwatcher half hour.
"$tamber" run --data "$work/adwatcher" --seconds 1800 --dt 0.05 --bot adwatcher --consent no --seed 1 \
    >"$work/adwatcher.out" 2>"$out/adwatcher-log.txt"
status_line "$work/adwatcher.out" >"$out/adwatcher-status.json"
blank_ids "$work/adwatcher/events.jsonl" >"$out/adwatcher-events.jsonl"

if [[ $mode == make ]]; then
    mkdir -p "$ref"
    cp "$out"/* "$ref/"
    echo "reference written to $ref ($(ls "$ref" | wc -l) files)"
    exit 0
fi

failed=0
for f in "$ref"/*; do
    name=$(basename "$f")
    if cmp -s "$f" "$out/$name"; then
        echo "same     $name"
    else
        echo "DIFFERS  $name"
        failed=1
    fi
done
exit $failed
