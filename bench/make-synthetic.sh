#!/bin/sh
# Writes the benchmark's stores with the project's PST writer:
#   synthetic-2000.pst             2,000 generated mail items in a few nested folders
#   synthetic-2000-one-folder.pst  the same 2,000 items, all in "Inbox" (the listing of one
#                                  folder of 2,000 items)
# Usage: bench/make-synthetic.sh [OUTPUT_FOLDER]   (default /tmp)
set -e
here=$(cd "$(dirname "$0")" && pwd)
mkpst="$here/../tests/tools/mkpst.py"
out=${1:-/tmp}
mkdir -p "$out"
python3 "$mkpst" --synthetic 2000 --out "$out/synthetic-2000.pst" --dump-json "$out/synthetic-2000.json"
python3 - "$out/synthetic-2000.json" "$out/synthetic-2000-one-folder.json" <<'PY'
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
python3 "$mkpst" "$out/synthetic-2000-one-folder.json" --out "$out/synthetic-2000-one-folder.pst"
