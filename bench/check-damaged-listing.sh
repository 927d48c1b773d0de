#!/bin/sh
# The benchmark on stores with a damaged folder: each run ends by itself with status 0, names the
# folder it cannot read with the reason, and lists the folders it can (MODE: the benchmark's mode,
# --list-only unless set; --walk-phases counts the items it cannot read).
# Usage: bench/check-damaged-listing.sh BENCH WORK_FOLDER
set -u
bench=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkpst="$here/../tests/tools/mkpst.py"
data="$here/../tests/data"
mkdir -p "$work"
failed=0

# STORE DAMAGE EXPECTED_LINE...: each expected text must stand in the benchmark's output.
check() {
    store=$1 damage=$2
    shift 2
    pst="$work/$store-$(echo "$damage" | tr ':/ ' '___')${MODE:-}.pst"
    python3 "$mkpst" "$data/$store.json" --out "$pst" --damage "$damage" >/dev/null 2>&1 || {
        echo "FAIL $store $damage: the damaged store was not written"; failed=1; return; }
    QT_QPA_PLATFORM=offscreen timeout 120 "$bench" "${MODE:---list-only}" "$pst" >"$pst.log" 2>&1
    rc=$?
    if [ $rc -ne 0 ]; then
        echo "FAIL $store $damage: ended with status $rc"; cat "$pst.log"; failed=1; return
    fi
    for expected in "$@"; do
        if ! grep -qF -- "$expected" "$pst.log"; then
            echo "FAIL $store $damage: no line with \"$expected\""; cat "$pst.log"; failed=1
        fi
    done
    echo "ok $store $damage ${MODE:-}"
}

# A first-level folder cannot be read: it is named, the folders after it are listed.
check look-alike-folders folder:a "cannot be read: " "listing Sent in the window: 1 items"
# An item of Inbox\Projects is noise: that listing ends on it, the next folders are listed.
check damaged-store "message:Projects plan" "listing Inbox\\Projects: ended by a failed read" \
    "listing Archive\\2023 in the window: 1 items"
# The walk from the store alone: the same folders, the noise item counted as unread.
MODE=--walk-phases check look-alike-folders folder:a "cannot be read: " "walk of Sent: 1 items (0 unread)"
MODE=--walk-phases check damaged-store "message:Projects plan" "walk of Inbox\\Projects: 1 items (1 unread)" \
    "walk of Archive\\2023: 1 items (0 unread)"
exit $failed
