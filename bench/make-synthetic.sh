#!/bin/sh
# Writes the benchmark's store of 2,000 generated mail items (in a few nested folders) with the
# project's PST writer. Usage: bench/make-synthetic.sh [OUTPUT_FOLDER]   (default /tmp)
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-/tmp}
mkdir -p "$out"
python3 "$here/../tests/tools/mkpst.py" --synthetic 2000 --out "$out/synthetic-2000.pst"
