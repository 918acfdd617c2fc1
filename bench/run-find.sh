#!/usr/bin/env bash
# Measures the find bar's search side by side with grep, on the same file and in the same run:
#   grep        grep -c -i ABSENT FILE (the file read from the page cache)
#   absent      the search from the top for ABSENT, which the document does not hold, in the
#               process that loaded it (tq_find_bench)
#   last        the search for a text that only the last record holds (its id), with the reveal
#   expansion   one first expansion of the root's level
# Each round runs each once; the table gives medians, and the bounds the search is held to: the
# absent search within 1.5 times grep, the last one within that plus one first expansion. The
# table is printed and written to bench/FIND-RESULTS.md.
#
# Usage: bench/run-find.sh [--rounds N] [--data DIR] [--absent TEXT] [SIZE]
#   SIZE is the records file's size (default 200M), generated as bench/run-load.sh does.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
rounds=5
data="${TMPDIR:-/tmp}/tarnquill-bench"
absent="tarnquill-absent"
size=200M
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --absent) absent=$2; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 0 ;;
    *) size=$1; shift ;;
  esac
done

build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNQUILL_TESTS=OFF -DTARNQUILL_WITH_QT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tq_generate_xml tq_find_bench >/dev/null

mkdir -p "$data"
file="$data/records-$size.xml"
# Made under another name and renamed when whole, as bench/run-load.sh does.
if [ ! -f "$file" ]; then
  "$build/bench/tq_generate_xml" records "$size" "$file.partial"
  mv "$file.partial" "$file"
fi
# The last record's id: its digits stand nowhere else, as no id is longer.
last=$(tail -c 4096 "$file" | grep -o 'id="[0-9]*"' | tail -n 1 | tr -dc 0-9)
cat "$file" >/dev/null

milliseconds() { date +%s%N; }
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
path=
for round in $(seq 1 "$rounds"); do
  start=$(milliseconds)
  grep -c -i -- "$absent" "$file" >/dev/null || true
  end=$(milliseconds)
  echo "grep $(( (end - start) / 1000 ))" >>"$raw"
  result=$("$build/bench/tq_find_bench" "$file" "$absent" "$last" 1)
  echo "$result" | awk '$1 != "path" { printf "%s %d\n", $1, $2 * 1000 }' >>"$raw"
  path=$(echo "$result" | awk '$1 == "path" { print $2 }')
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
table=$(awk '
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j-1] > list[j]; j--) { t = list[j]; list[j] = list[j-1]; list[j-1] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { count[$1]++; values[$1, count[$1]] = $2 / 1000 }
  END {
    split("grep absent last expansion", order, " ")
    for (k = 1; k <= 4; k++) {
      tool = order[k]
      for (i = 1; i <= count[tool]; i++) list[i] = values[tool, i]
      m[tool] = median(list, count[tool])
    }
    printf "| grep -c -i | %.1f | |\n", m["grep"]
    printf "| search, absent | %.1f | %.2f times grep (bound 1.5) |\n", m["absent"], m["absent"] / m["grep"]
    printf "| search and reveal, last record | %.1f | bound %.1f (1.5 times grep plus one first expansion) |\n", m["last"], 1.5 * m["grep"] + m["expansion"]
    printf "| first expansion of the root level | %.1f | |\n", m["expansion"]
  }' "$raw")

{
  echo "# Find benchmark"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $cpu, $(nproc) cores; $(basename "$file") ($(( $(stat -c %s "$file") / 1048576 )) MB); $rounds rounds; medians in milliseconds."
  echo "Absent text: \`$absent\`; last record's text: \`$last\`, found at \`$path\`."
  echo
  echo "| what | ms | against |"
  echo "|---|---|---|"
  echo "$table"
} | tee "$here/FIND-RESULTS.md"
