#!/usr/bin/env bash
# Measures loading XML files, side by side on the same files and in the same run:
#   tarnquill   tarnquill --print --depth 1 (load and the first level, as the window shows it)
#   dom         tq_dom_load: the DOM's load alone, through the same file stream, without the view
#   floor       tq_expat_floor: expat with empty handlers, 64 KiB chunks
#   xmllint     xmllint --noout (libxml2's tree)
# Each round runs every tool once per file, in turn; the table gives medians over the rounds and
# the median of each round's ratio to the floor. Wall time and peak resident memory come from
# /usr/bin/time. xmllint needs up to about 25 times the file's size in memory; on a file for which
# MemAvailable is short of that it is skipped, and its row says so.
# Then tq_repeat_load_bench loads the first records file ten times in one process and reports the
# peak memory after the first load and after the last. The table and that line are printed and
# written to bench/RESULTS.md; the sections of other benchmarks there are kept as they are.
#
# Usage: bench/run-load.sh [--rounds N] [--data DIR] [--no-repeat] [SHAPE:SIZE ...]
#   each file is SHAPE:SIZE (records:200M, text:200M, wide:1000000, deep:1000000);
#   the default is records:200M. --no-repeat leaves out the ten loads.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
rounds=5
repeat=1
data="${TMPDIR:-/tmp}/tarnquill-bench"
requests=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --no-repeat) repeat=0; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 0 ;;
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
cmake --build "$build" -j "$(nproc)" \
  --target tarnquill tq_generate_xml tq_expat_floor tq_dom_load tq_repeat_load_bench >/dev/null

mkdir -p "$data"
files=()
records=
for request in "${requests[@]}"; do
  shape=${request%%:*}
  size=${request#*:}
  file="$data/$shape-$size.xml"
  [ -f "$file" ] || "$build/bench/tq_generate_xml" "$shape" "$size" "$file"
  files+=("$file")
  if [ "$shape" = records ] && [ -z "$records" ]; then records=$file; fi
done

tarnquill="$build/src/app/tarnquill"
dom="$build/bench/tq_dom_load"
floor="$build/bench/tq_expat_floor"
raw=$(mktemp)
trap 'rm -f "$raw" "$raw.time"' EXIT

measure() {  # tool file round command...
  local tool=$1 file=$2 round=$3
  shift 3
  /usr/bin/time -f '%e %M' -o "$raw.time" "$@" >/dev/null 2>&1 || true
  echo "$(basename "$file") $tool $round $(tail -n 1 "$raw.time")" >>"$raw"
}

# xmllint's tree takes up to about 25 times the file's size in memory (about 20 for records); a
# file that would push it into swap, or to the out-of-memory killer, is left to the other tools.
# The check is made once per file, before the first round, so a tool has every round or none.
available_kb=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)
xmllint_fits=()
for file in "${files[@]}"; do
  needed=$(( $(stat -c %s "$file") * 25 ))
  if [ -n "$available_kb" ] && [ "$needed" -gt $(( available_kb * 1024 )) ]; then
    xmllint_fits+=(0)
    echo "$(basename "$file") xmllint skipped $needed $(( available_kb * 1024 ))" >>"$raw"
  else
    xmllint_fits+=(1)
  fi
done

for round in $(seq 1 "$rounds"); do
  for i in "${!files[@]}"; do
    file=${files[$i]}
    measure floor "$file" "$round" "$floor" "$file"
    measure tarnquill "$file" "$round" "$tarnquill" --print --depth 1 "$file"
    measure dom "$file" "$round" "$dom" "$file"
    [ "${xmllint_fits[$i]}" -eq 0 ] || measure xmllint "$file" "$round" xmllint --noout --huge "$file"
  done
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
# Every "## " section but the one this script writes belongs to another benchmark.
kept=$(awk '/^## / { keep = $0 != "## Ten loads of one file in one run" } keep' "$here/RESULTS.md" 2>/dev/null || true)
table=$(
  for file in "${files[@]}"; do
    name=$(basename "$file")
    bytes=$(stat -c %s "$file")
    awk -v name="$name" -v bytes="$bytes" '
      function gigabytes(count) { return sprintf(count < 10737418240 ? "%.1f" : "%.0f", count / 1073741824) }
      function median(list, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j-1] > list[j]; j--) { t = list[j]; list[j] = list[j-1]; list[j-1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
      }
      $1 == name && $3 == "skipped" { needed[$2] = $4; available[$2] = $5; next }
      $1 == name { seconds[$2, $3] = $4; rss[$2, $3] = $5; rounds[$3] = 1 }
      END {
        split("tarnquill dom floor xmllint", order, " ")
        for (k = 1; k <= 4; k++) {
          tool = order[k]; n = 0; nq = 0
          for (r in rounds) {
            if (!((tool, r) in seconds)) continue
            n++; s[n] = seconds[tool, r]; m[n] = rss[tool, r]
            if (seconds["floor", r] > 0) { nq++; q[nq] = seconds[tool, r] / seconds["floor", r] }
          }
          if (n == 0) {
            if (tool in needed)
              note = "skipped (needs about " gigabytes(needed[tool]) " GB, " gigabytes(available[tool]) " GB available)"
            else
              note = "no rounds"
            printf "| %s | %.1f | %s | %s | - | - | - | - |\n", name, bytes / 1048576, tool, note
            continue
          }
          sec = median(s, n); mem = median(m, n)
          speed = sec > 0 ? sprintf("%.0f", bytes / 1048576 / sec) : "-"
          ratio = nq > 0 ? sprintf("%.2f", median(q, nq)) : "-"
          printf "| %s | %.1f | %s | %.2f | %s | %s | %.0f | %.2f |\n", name, bytes / 1048576, tool, sec, speed, ratio, mem / 1024, mem * 1024 / bytes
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

if [ "$repeat" -eq 1 ] && [ -n "$records" ]; then
  name=$(basename "$records")
  megabytes=$(awk -v bytes="$(stat -c %s "$records")" 'BEGIN { printf "%.0f", bytes / 1048576 }')
  status=0
  loads=$("$build/bench/tq_repeat_load_bench" "$records" 10) || status=$?
  [ "$status" -eq 0 ] || loads="failed: tq_repeat_load_bench exited with status $status"
  {
    echo
    echo "## Ten loads of one file in one run"
    echo
    echo "\`tq_repeat_load_bench $name 10\` (the view loads the same $megabytes MB records file ten times):"
    echo "$loads"
  } | tee -a "$here/RESULTS.md"
fi

[ -z "$kept" ] || printf '\n%s\n' "$kept" >>"$here/RESULTS.md"
