#!/bin/sh
# Runs the benchmark on damaged copies of the test stores: for each store description of
# tests/data, one copy per folder and damage kind (its sub-folder list, its item list, its own
# properties) and one per item, written by tests/tools/mkpst.py --damage. Every run must end by
# itself (a damaged folder is named and passed over); prints one line per copy and a summary.
# Usage: bench/sweep-damaged.sh BENCH [OUTPUT_FOLDER] [--convert]
#   BENCH is the pagevane-bench program; --convert also converts (one item per store).
set -u
bench=$1
out=${2:-/tmp/pagevane-damaged}
mode=--list-only
[ "${3:-}" = "--convert" ] && mode="--limit 1"
here=$(cd "$(dirname "$0")" && pwd)
mkpst="$here/../tests/tools/mkpst.py"
mkdir -p "$out"
total=0
aborted=0
for json in "$here"/../tests/data/*.json; do
    name=$(basename "$json" .json)
    python3 - "$json" > "$out/$name.targets" <<'PY'
import json, sys
store = json.load(open(sys.argv[1], encoding='utf-8'))
def walk(folders, prefix):
    for f in folders:
        path = prefix + f['name']
        for kind in ('hierarchy', 'contents', 'folder'):
            print('%s:%s' % (kind, path))
        for m in f.get('messages', []):
            if m.get('subject'):
                print('message:%s' % m['subject'])
        walk(f.get('folders', []), path + '/')
for kind in ('hierarchy', 'contents', 'folder'):
    print('%s:' % kind)
for m in store.get('messages', []):
    if m.get('subject'):
        print('message:%s' % m['subject'])
walk(store.get('folders', []), '')
PY
    n=0
    while IFS= read -r damage; do
        n=$((n + 1))
        pst="$out/$name-$n.pst"
        python3 "$mkpst" "$json" --out "$pst" --damage "$damage" >/dev/null 2>&1 || continue
        total=$((total + 1))
        # shellcheck disable=SC2086
        timeout 300 "$bench" $mode "$pst" >"$out/$name-$n.log" 2>&1
        rc=$?
        if [ $rc -ge 124 ]; then
            aborted=$((aborted + 1))
            echo "ABORTED ($rc) $name $damage"
        fi
        rm -f "$pst"
    done < "$out/$name.targets"
done
echo "damaged stores: $total, runs that did not end by themselves: $aborted"
[ "$aborted" -eq 0 ]
