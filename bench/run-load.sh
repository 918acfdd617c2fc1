#!/usr/bin/env bash
# Measures loading XML files, side by side on the same files and in the same run:
#   tarnquill   tarnquill --print --depth 1 (load and the first level, as the window shows it)
#   dom         tq_dom_load: the DOM's load alone, through the same file stream, without the view
#   floor       tq_expat_floor: expat with empty handlers, 64 KiB chunks
#   xmllint     xmllint --noout (libxml2's tree)
# Each round runs every tool once per file, in turn; the table gives medians over the rounds and
# the median of each round's ratio to the floor. Wall time and peak resident memory come from
# /usr/bin/time. A tool whose memory estimate for a file (see memory_factors below: 25 times the
# file for xmllint, 3.5 for tarnquill on records) is more than MemAvailable is skipped on that file, and its
# row says so; a file that the disk has no room for is not made, and its row says so.
# In each round, right after tarnquill, tq_qt_open_bench opens the first records file once in the
# program's window (offscreen, from the same Release build in build-bench): File Open until the
# root and its first level are drawn. Its
# time beside tarnquill's, and their ratio, make a section of their own.
# Then tq_repeat_load_bench loads the first records file ten times in one process and reports the
# peak memory after the first load and after the last. The table, the window's section and that
# line are printed and written to bench/RESULTS.md; the sections of other benchmarks there are
# kept as they are.
#
# Usage: bench/run-load.sh [--rounds N] [--data DIR] [--no-repeat] [SHAPE:SIZE ...]
#   each file is SHAPE:SIZE (records:200M, records:4G, text:200M, wide:1000000, deep:1000000;
#   sizes in bytes with K, M or G, counts for wide and deep); the default is records:200M.
#   --no-repeat leaves out the ten loads.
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
# The window's benchmark: Qt's headers and its offscreen platform, and a font for the labels.
for package in qt6-base-dev fonts-dejavu-core; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# tarnquill holds the print mode without the window's libraries, as installed; the window's
# benchmark comes from the same build.
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNQUILL_TESTS=OFF -DTARNQUILL_WITH_QT=ON >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target tarnquill tq_generate_xml tq_expat_floor tq_dom_load tq_repeat_load_bench tq_qt_open_bench >/dev/null

raw=$(mktemp)
window_err=$(mktemp)
trap 'rm -f "$raw" "$raw.time" "$window_err"' EXIT

# The bytes that tq_generate_xml writes for SHAPE:SIZE, about: sizes for records and text, about
# 32 bytes an item for wide and 7 a level for deep.
expected_bytes() {  # shape size
  local count=${2%[KkMmGg]} scale=1
  case "$2" in
    *[Kk]) scale=1024 ;;
    *[Mm]) scale=1048576 ;;
    *[Gg]) scale=1073741824 ;;
  esac
  case "$1" in
    wide) echo $(( count * scale * 32 )) ;;
    deep) echo $(( count * scale * 7 )) ;;
    *) echo $(( count * scale )) ;;
  esac
}

mkdir -p "$data"
files=()
records=
records_index=
for request in "${requests[@]}"; do
  shape=${request%%:*}
  size=${request#*:}
  file="$data/$shape-$size.xml"
  if [ ! -f "$file" ]; then
    needed=$(expected_bytes "$shape" "$size")
    free=$(df --output=avail -B1 "$data" | tail -n 1 | tr -d ' ')
    if [ "$needed" -gt "$free" ]; then
      echo "$(basename "$file") all disk $needed $free" >>"$raw"
      files+=("$file")
      continue
    fi
    # Made under another name and renamed when whole, so that a run cut short leaves no part of
    # a file for the next run to take for the whole.
    "$build/bench/tq_generate_xml" "$shape" "$size" "$file.partial"
    mv "$file.partial" "$file"
  fi
  files+=("$file")
  if [ "$shape" = records ] && [ -z "$records" ]; then
    records=$file
    records_index=$(( ${#files[@]} - 1 ))
  fi
done

tarnquill="$build/src/app/tarnquill"
dom="$build/bench/tq_dom_load"
floor="$build/bench/tq_expat_floor"
open_bench="$build/bench/tq_qt_open_bench"

measure() {  # tool file round command...
  local tool=$1 file=$2 round=$3
  shift 3
  /usr/bin/time -f '%e %M' -o "$raw.time" "$@" >/dev/null 2>&1 || true
  echo "$(basename "$file") $tool $round $(tail -n 1 "$raw.time")" >>"$raw"
}

# One open in the window: the time until the rows are drawn and the process's peak memory, from
# the benchmark's own table (a failed round leaves no line, and its messages are kept).
measure_window() {  # file round
  local name
  name=$(basename "$1")
  "$open_bench" --rounds 1 "$1" 2>>"$window_err" | awk -v name="$name" -v round="$2" -F '|' '
    $2 == " " name " " { split($4, t, " "); seconds = t[1] / 1000 }
    /^peak RSS/ { sub(/^[^:]*: /, ""); megabytes = $0 + 0 }
    END { if (seconds != "") print name, "window", round, seconds, megabytes * 1024 }' >>"$raw" || true
}

# Each tool's peak memory as a multiple of the file's size, at most: xmllint's tree up to about 25
# (about 20 for records); tarnquill's and the window's by shape, from the figures of this table
# (records 3.1 and 3.4, wide 5.1, text 1.5, deep 26: a deep file's size says little of its nodes);
# the DOM alone about 1.5 (2.0 on wide files). A tool that would push the machine into swap, or to
# the out-of-memory killer, is left out on that file. The check is made once per file, before the
# first round, so a tool has every round or none.
declare -A memory_factors=([xmllint]=25 [tarnquill]=3.5 [window]=3.7 [dom]=1.5)
declare -A shape_factors=([records]=1 [text]=1 [wide]=1.6 [deep]=8)
declare -A fits=()
available_kb=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)
for i in "${!files[@]}"; do
  file=${files[$i]}
  [ -f "$file" ] || continue
  bytes=$(stat -c %s "$file")
  shape=$(basename "$file"); shape=${shape%%-*}
  for tool in "${!memory_factors[@]}"; do
    factor=${memory_factors[$tool]}
    [ "$tool" = xmllint ] || factor=$(awk -v a="$factor" -v b="${shape_factors[$shape]:-1}" 'BEGIN { print a * b }')
    needed=$(awk -v bytes="$bytes" -v factor="$factor" 'BEGIN { printf "%.0f", bytes * factor }')
    if [ -n "$available_kb" ] && [ "$needed" -gt $(( available_kb * 1024 )) ]; then
      echo "$(basename "$file") $tool skipped $needed $(( available_kb * 1024 )) $factor" >>"$raw"
    else
      fits[$i:$tool]=1
    fi
  done
done

for round in $(seq 1 "$rounds"); do
  for i in "${!files[@]}"; do
    file=${files[$i]}
    [ -f "$file" ] || continue
    measure floor "$file" "$round" "$floor" "$file"
    [ -z "${fits[$i:tarnquill]:-}" ] || measure tarnquill "$file" "$round" "$tarnquill" --print --depth 1 "$file"
    [ "$file" != "$records" ] || [ -z "${fits[$i:window]:-}" ] || measure_window "$file" "$round"
    [ -z "${fits[$i:dom]:-}" ] || measure dom "$file" "$round" "$dom" "$file"
    [ -z "${fits[$i:xmllint]:-}" ] || measure xmllint "$file" "$round" xmllint --noout --huge "$file"
  done
done

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
# Every "## " section but the one this script writes belongs to another benchmark.
window_section="## The window's open beside the print mode"
kept=$(awk -v window="$window_section" '/^## / { keep = $0 != "## Ten loads of one file in one run" && $0 != window } keep' "$here/RESULTS.md" 2>/dev/null || true)
table=$(
  for file in "${files[@]}"; do
    name=$(basename "$file")
    if [ ! -f "$file" ]; then
      awk -v name="$name" '
        function gigabytes(count) { return sprintf(count < 10737418240 ? "%.1f" : "%.0f", count / 1073741824) }
        $1 == name && $3 == "disk" {
          printf "| %s | %.1f | all | not made (needs about %s GB of disk, %s GB free) | - | - | - | - |\n", name, $4 / 1048576, gigabytes($4), gigabytes($5)
        }' "$raw"
      continue
    fi
    bytes=$(stat -c %s "$file")
    awk -v name="$name" -v bytes="$bytes" '
      function gigabytes(count) { return sprintf(count < 10737418240 ? "%.1f" : "%.0f", count / 1073741824) }
      function median(list, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j-1] > list[j]; j--) { t = list[j]; list[j] = list[j-1]; list[j-1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
      }
      $1 == name && $3 == "skipped" { needed[$2] = $4; available[$2] = $5; factor[$2] = $6; next }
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
              note = "skipped (needs about " gigabytes(needed[tool]) " GB, estimated at " factor[tool] " times the file; " gigabytes(available[tool]) " GB available)"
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

if [ -n "$records" ]; then
  name=$(basename "$records")
  errors=$({ grep '^tq_qt_open_bench' "$window_err" || true; } | sort -u | head -n 3 | tr '\n|\\' ';/ ' | sed 's/;$//')
  line=$(awk -v name="$name" -v errors="$errors" '
    function gigabytes(count) { return sprintf(count < 10737418240 ? "%.1f" : "%.0f", count / 1073741824) }
    function median(list, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j-1] > list[j]; j--) { t = list[j]; list[j] = list[j-1]; list[j-1] = t }
      return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    $1 == name && $3 == "skipped" {
      if ($2 == "window") skipped = "skipped (needs about " gigabytes($4) " GB, estimated at " $6 " times the file; " gigabytes($5) " GB available)"
      next
    }
    $1 == name && ($2 == "window" || $2 == "tarnquill") { seconds[$2, $3] = $4; rss[$2, $3] = $5; rounds[$3] = 1 }
    END {
      n = 0; nt = 0; nq = 0
      for (r in rounds) {
        if (("window", r) in seconds) { n++; w[n] = seconds["window", r]; wm[n] = rss["window", r] }
        if (("tarnquill", r) in seconds) { nt++; t[nt] = seconds["tarnquill", r]; tm[nt] = rss["tarnquill", r] }
        if (("window", r) in seconds && seconds["tarnquill", r] > 0) { nq++; q[nq] = seconds["window", r] / seconds["tarnquill", r] }
      }
      print_time = "-"; print_rss = "-"
      if (nt > 0) { print_time = sprintf("%.2f", median(t, nt)); print_rss = sprintf("%.0f", median(tm, nt) / 1024) }
      if (n == 0) {
        if (skipped != "") note = skipped
        else if (errors != "") note = "no rounds (" errors ")"
        else note = "no rounds"
        printf "| %s | %s | %s | - | - | %s |\n", name, note, print_time, print_rss
      } else {
        ratio = "-"
        if (nq > 0) ratio = sprintf("%.2f", median(q, nq))
        printf "| %s | %.2f | %s | %s | %.0f | %s |\n", name, median(w, n), print_time, ratio, median(wm, n) / 1024, print_rss
      }
    }' "$raw")
  {
    echo
    echo "$window_section"
    echo
    echo "\`tq_qt_open_bench --rounds 1 $name\` once in each round, right after tarnquill (offscreen,"
    echo "a Release build with Qt): in a window already up, File Open until the root and its first level"
    echo "are drawn, after an untimed open of a one-element file. Print mode: the table's tarnquill row"
    echo "(the whole process, start to exit). Medians of $rounds rounds, the ratio taken per round (target:"
    echo "1.1 at most); peak RSS of each process, the window's with Qt and the window included."
    echo
    echo "| file | window open s | print mode s | window / print mode | window peak RSS MB | print mode peak RSS MB |"
    echo "|---|---|---|---|---|---|"
    echo "$line"
  } | tee -a "$here/RESULTS.md"
fi

if [ "$repeat" -eq 1 ] && [ -n "$records" ] && [ -n "${fits[$records_index:tarnquill]:-}" ]; then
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
