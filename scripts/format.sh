#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the project's .clang-format.
#   scripts/format.sh [files...]          formats the files in place
#   scripts/format.sh --check [files...]  changes nothing: lists the files whose layout differs
#                                         and exits with 1 when there is any
# Without files: every *.cpp and *.h of the project but the samples in tests/data. CLANG_FORMAT
# names another clang-format program.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "format.sh: $clang_format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

files=("$@")
if ((${#files[@]} == 0)); then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' \
      ':!:tests/data/*')
  else
    mapfile -t files < <(find . -path ./build -prune -o -path ./tests/data -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
  fi
fi
existing=()
for file in "${files[@]}"; do
  [[ -f "$file" ]] && existing+=("$file")
done
((${#existing[@]})) || exit 0

if ((check == 0)); then
  printf '%s\0' "${existing[@]}" | xargs -0 -n 16 -P "$(nproc)" "$clang_format" -i --style=file
  exit 0
fi
# Each file whose formatted text is not the file's own is printed.
differing=$(printf '%s\0' "${existing[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$clang_format" | sort)
if [[ -n "$differing" ]]; then
  echo "$differing"
  echo "format.sh: $(wc -l <<<"$differing") file(s) differ from .clang-format;" \
    "scripts/format.sh formats them" >&2
  exit 1
fi
