#!/bin/sh
# Writes the benchmark's stores with the project's PST writer:
#   synthetic-N.pst             N generated mail items in a few nested folders
#   synthetic-N-one-folder.pst  the same N items, all in "Inbox" (the listing of one folder of
#                               N items)
# Usage: bench/make-synthetic.sh [OUTPUT_FOLDER] [N]   (default /tmp and 2000)
set -e
here=$(cd "$(dirname "$0")" && pwd)
mkpst="$here/../tests/tools/mkpst.py"
out=${1:-/tmp}
count=${2:-2000}
mkdir -p "$out"
python3 "$mkpst" --synthetic "$count" --out "$out/synthetic-$count.pst" --dump-json "$out/synthetic-$count.json"
python3 - "$out/synthetic-$count.json" "$out/synthetic-$count-one-folder.json" <<'PY'
import json, sys
store = json.load(open(sys.argv[1], encoding='utf-8'))
messages = []
def walk(folders):
    for folder in folders:
        messages.extend(folder.pop('messages', []))
        walk(folder.pop('folders', []))
walk(store['folders'])
store['folders'] = [{'name': 'Inbox', 'container_class': 'IPF.Note', 'messages': messages}]
json.dump(store, open(sys.argv[2], 'w', encoding='utf-8'), ensure_ascii=False)
PY
python3 "$mkpst" "$out/synthetic-$count-one-folder.json" --out "$out/synthetic-$count-one-folder.pst"
