#!/usr/bin/env bash
# Measures loading XML files, side by side on the same files and in the same run:
#   tarnquill   tarnquill --print --depth 1 (load and the first level, as the window shows it)
#   floor       tq_expat_floor: expat with empty handlers, 64 KiB chunks
#   xmllint     xmllint --noout (libxml2's tree)
# Each round runs every tool once per file, in turn; the table gives medians over the rounds and
# the median of each round's ratio to the floor. Wall time and peak resident memory come from
# /usr/bin/time. The table is printed and written to bench/RESULTS.md.
#
# Usage: bench/run-load.sh [--rounds N] [--data DIR] [SHAPE:SIZE ...]
#   each file is SHAPE:SIZE (records:200M, text:200M, wide:1000000, deep:1000000);
#   the default is records:200M.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
rounds=5
data="${TMPDIR:-/tmp}/tarnquill-bench"
requests=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) requests+=("$1"); shift ;;
  esac
done
[ ${#requests[@]} -gt 0 ] || requests=(records:200M)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
command -v xmllint >/dev/null 2>&1 || missing+=(libxml2-utils)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNQUILL_TESTS=OFF -DTARNQUILL_WITH_QT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnquill tq_generate_xml tq_expat_floor >/dev/null

mkdir -p "$data"
files=()
for request in "${requests[@]}"; do
  shape=${request%%:*}
  size=${request#*:}
  file="$data/$shape-$size.xml"
  [ -f "$file" ] || "$build/bench/tq_generate_xml" "$shape" "$size" "$file"
  files+=("$file")
done

tarnquill="$build/src/app/tarnquill"
floor="$build/bench/tq_expat_floor"
raw=$(mktemp)
trap 'rm -f "$raw" "$raw.time"' EXIT

measure() {  # tool file round command...
  local tool=$1 file=$2 round=$3
  shift 3
  /usr/bin/time -f '%e %M' -o "$raw.time" "$@" >/dev/null 2>&1 || true
  echo "$(basename "$file") $tool $round $(tail -n 1 "$raw.time")" >>"$raw"
}

for round in $(seq 1 "$rounds"); do
  for file in "${files[@]}"; do
    measure floor "$file" "$round" "$floor" "$file"
    measure tarnquill "$file" "$round" "$tarnquill" --print --depth 1 "$file"
    measure xmllint "$file" "$round" xmllint --noout --huge "$file"
  done
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
table=$(
  for file in "${files[@]}"; do
    name=$(basename "$file")
    bytes=$(stat -c %s "$file")
    awk -v name="$name" -v bytes="$bytes" '
      function median(list, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j-1] > list[j]; j--) { t = list[j]; list[j] = list[j-1]; list[j-1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
      }
      $1 == name { seconds[$2, $3] = $4; rss[$2, $3] = $5; rounds[$3] = 1; tools[$2] = 1 }
      END {
        split("tarnquill floor xmllint", order, " ")
        for (k = 1; k <= 3; k++) {
          tool = order[k]; n = 0
          for (r in rounds) { n++; s[n] = seconds[tool, r]; m[n] = rss[tool, r]; q[n] = seconds[tool, r] / seconds["floor", r] }
          sec = median(s, n); mem = median(m, n); ratio = median(q, n)
          printf "| %s | %.1f | %s | %.2f | %.0f | %.2f | %.0f | %.2f |\n", name, bytes / 1048576, tool, sec, bytes / 1048576 / sec, ratio, mem / 1024, mem * 1024 / bytes
        }
      }' "$raw"
  done
)

{
  echo "# Load benchmark"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $cpu, $(nproc) cores; $rounds rounds; medians, ratios taken per round."
  echo
  echo "| file | MB | tool | seconds | MB/s | time / floor | peak RSS MB | RSS / size |"
  echo "|---|---|---|---|---|---|---|---|"
  echo "$table"
} | tee "$here/RESULTS.md"
