#!/usr/bin/env bash
# Times the solver against the floor on a matrix of grid shapes, for each
# kernel set: the program's own choice, then every set a bench-only driver
# forces (build/release/bench/forced_kernel_sets.txt; a set this CPU lacks is
# skipped).
#
#   bench/matrix.sh [RUNS [SHAPES]]
#
# SHAPES, an extended regular expression, runs only the shapes whose names
# match it and writes its report to build/bench-data/matrix/subset.md, so
# that bench/results/matrix.md always shows the whole matrix.
#
# Builds Release, writes the grids once into build/bench-data/matrix (about
# 4.7 GB; a grid is rewritten only when its generator arguments change), runs
# each kernel set's program and the floor alternately, RUNS times each after
# a warm-up (bench/interleave), and checks that every set wrote the same
# answer. A ratio near its set's bound or over it (from 0.85 of the bound
# on) is measured again with three times the runs, and that second
# measurement, independent of the first that picked it, is the one kept and
# marked "(again)": the worst of many noisy medians is biased upwards, by
# the shapes that happened to draw slow runs. Prints a table and one
# summary line per kernel set (its worst ratio, how many shapes are over
# its bound, and its worst peak RSS, beside the goal bounds) and writes
# them, with the worst shapes of each set, to
# bench/results/matrix.md. Not part of the tests: a benchmark never fails a
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
filter="${2:-}"
data="build/bench-data/matrix"
results="bench/results"
bin="build/release"
started=$SECONDS

cmake --preset release >/dev/null
cmake --build --preset release --target bench_tools >/dev/null
mkdir -p "$data" "$results"

floor="$PWD/$bin/bench/read_floor"
make_input="$PWD/$bin/bench/make_input"

# Goal bounds: program / floor for each kernel set, and peak RSS.
declare -A bound=([own]=2.0 [avx2]=2.0 [sse2]=3.0)
rss_bound_mib=16
near_bound=0.85  # of the bound, from which a ratio is measured again

# Kernel sets as name=program; a forced driver that exits 69 lacks its set.
sets=("own=$PWD/$bin/src/solver")
mkdir -p "$data/probe"
printf '1 1\n1\n' >"$data/probe/.20.in"
for name in $(tr ';' ' ' <"$bin/bench/forced_kernel_sets.txt"); do
  driver="$PWD/$bin/bench/solver_$name"
  if (cd "$data/probe" && "$driver" 2>/dev/null); then
    sets+=("$name=$driver")
  else
    echo "skipping kernel set $name: this CPU lacks it"
  fi
done

# The shapes, one a line: name, then make_input's arguments after the seed's
# place (kind, rows or size, m, options). Each axis is covered across the
# others: every width at two densities, every density, row kind, first row,
# separator and long word on a handful of widths, and a few large files.
widths=(1 2 3 4 8 10 16 31 32 33 63 64 65 100 128 255 256 500 1000 5004)
some_widths=(1 10 64 100 1000 5004)
size=20MB
shapes() {
  local m p kind first sep
  for m in "${widths[@]}"; do
    for p in 0.5 0.9; do echo "m$m-rand$p rand:$p $size $m"; done
  done
  for m in "${some_widths[@]}"; do
    for p in 0.01 0.1 0.99 1; do echo "m$m-rand$p rand:$p $size $m"; done
    for kind in alt run:0.5 repeat:0.5 vary; do echo "m$m-${kind/:/} $kind $size $m"; done
    for first in ones zeros alt; do
      echo "m$m-rand0.5-first_$first rand:0.5 $size $m first=$first"
    done
    echo "m$m-alt-first_ones alt $size $m first=ones"
    for sep in crlf space tab two mix; do echo "m$m-rand0.9-$sep rand:0.9 $size $m sep=$sep"; done
    echo "m$m-rand0.5-extra$((m / 2 + 3)) rand:0.5 $size $m extra=$((m / 2 + 3))"
  done
  echo "m1-rand0.5-40MB rand:0.5 40MB 1"
  echo "m100-rand0.5-200MB rand:0.5 200MB 100"
  echo "m100-rand0.9-mix-200MB rand:0.9 200MB 100 sep=mix"
  echo "m5004-rand0.99-200MB rand:0.99 200MB 5004"
  # Mixed separators on rows of many short runs, which narrow grids count
  # with windows: the byte counters of each stride. Last, so that the grids
  # above keep their seeds.
  for m in 33 100; do echo "m$m-rand0.5-mix rand:0.5 $size $m sep=mix"; done
  # Mixed separators across the other narrow widths, whose rows are taken
  # word by word (a row, or a word of bits, at a time) or gathered into one
  # layout.
  for m in 2 3 4 8 16 24 48; do echo "m$m-rand0.5-mix rand:0.5 $size $m sep=mix"; done
  # Density 0.8, whose runs just outlast the direct widths, and a first row
  # unlike the rest before dense rows, where the rows' plan lies near a
  # threshold.
  for m in "${some_widths[@]}"; do echo "m$m-rand0.8 rand:0.8 $size $m"; done
  for m in 100 1000 5004; do
    for first in ones zeros; do echo "m$m-rand0.9-first_$first rand:0.9 $size $m first=$first"; done
  done
  # More large files, where the floor reads faster per byte than at 20 MB.
  echo "m33-rand0.5-mix-200MB rand:0.5 200MB 33 sep=mix"
  echo "m256-rand0.5-200MB rand:0.5 200MB 256"
  echo "m1000-rand0.8-200MB rand:0.8 200MB 1000"
  echo "m5004-rand0.9-200MB rand:0.9 200MB 5004"
  # Separators of more than two bytes: CRLF and a blank line after each row.
  for m in 1 17 33 64 100 300 1000; do echo "m$m-rand0.9-blank rand:0.9 $size $m sep=blank"; done
  # Densities where the plan weighs the direct widths against the zeros,
  # and the narrow table against the wide one (0.85), and batched rows
  # against rows one at a time (0.97, 15 to 30 zeros a row).
  for m in 128 255 500 1000 5004; do echo "m$m-rand0.85 rand:0.85 $size $m"; done
  for m in 500 1000; do echo "m$m-rand0.97 rand:0.97 $size $m"; done
}

generate() {  # name seed kind rows m options...
  local dir="$data/$1" args="${*:3:3} $2 ${*:6}"
  [[ -s "$dir/.20.in" && "$(cat "$dir/args" 2>/dev/null)" == "$args" ]] && return
  mkdir -p "$dir"
  rm -f "$dir/args"
  "$make_input" "$3" "$4" "$5" "$2" "$dir/.20.in" "${@:6}"
  echo "$args" >"$dir/args"
}

# Seeds are numbered over the whole matrix, so that a subset writes the
# same grids.
mapfile -t shape_lines < <(shapes | awk -v only="$filter" '{ $0 = NR " " $0 } only == "" || $2 ~ only')
report="$results/matrix.md"
[[ -z $filter ]] || report="$data/subset.md"
echo "generating ${#shape_lines[@]} grids in $data"
for i in "${!shape_lines[@]}"; do
  read -ra words <<<"${shape_lines[$i]}"
  shape_lines[$i]="${words[*]:1}"
  generate "${words[1]}" "${words[0]}" "${words[@]:2}" &
  while (($(jobs -rp | wc -l) >= 6)); do wait -n; done
done
wait
echo "generated in $((SECONDS - started)) s"

measured="$data/measured.txt"
: >"$measured"
header="| shape | n | file MB |"
rule="|---|---:|---:|"
for set in "${sets[@]}"; do
  header+=" ${set%%=*} floor ms | ms | ratio | RSS MiB |"
  rule+="---:|---:|---:|---:|"
done
{
  echo "$header answers |"
  echo "$rule---|"
  for line in "${shape_lines[@]}"; do
    read -r name _ <<<"$line"
    dir="$data/$name"
    n=$(head -c 40 "$dir/.20.in" | awk 'NR == 1 { print $1 }')
    mb=$(stat -c %s "$dir/.20.in" | awk '{ printf "%.1f", $1 / 1e6 }')
    row="| $name | $n | $mb |"
    answers=()
    for set in "${sets[@]}"; do
      read -r ms floor_ms ratio rss _ < <("$bin/bench/interleave" "$runs" "$dir" "${set#*=}" "$floor")
      again=""
      limit=${bound[${set%%=*}]:-}
      if [[ -n $limit ]] && awk -v r="$ratio" -v b="$limit" -v f="$near_bound" 'BEGIN { exit !(r >= f * b) }'; then
        first_rss=$rss
        read -r ms floor_ms ratio rss _ < <("$bin/bench/interleave" "$((3 * runs))" "$dir" "${set#*=}" "$floor")
        ((rss >= first_rss)) || rss=$first_rss
        again=" (again)"
      fi
      (cd "$dir" && "${set#*=}")
      answers+=("$(cat "$dir/.20.out")")
      rss_mib=$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')
      row+=" $floor_ms | $ms | $ratio$again | $rss_mib |"
      echo "${set%%=*} $name $ratio $rss_mib" >>"$measured"
    done
    agree=same
    for answer in "${answers[@]}"; do [[ $answer == "${answers[0]}" ]] || agree="DIFFER: ${answers[*]}"; done
    echo "$row $agree |"
  done
} | tee "$data/table.md"

elapsed=$((SECONDS - started))
{
  echo "# Shape matrix: solver / floor"
  echo
  echo "Median wall time of $runs interleaved runs each (bench/interleave), after a"
  echo "warm-up, on ${#shape_lines[@]} grids; \`bench/matrix.sh $runs\`, $elapsed s in all."
  echo "Ratios from $near_bound of their set's bound on were measured again with"
  echo "$((3 * runs)) runs, and the second measurement kept (marked \"(again)\")."
  echo "CPU: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores."
  echo "\`own\` is the kernel set the program picks; the others are forced."
  echo
  echo "## Summary"
  echo
  for set in "${sets[@]}"; do
    name=${set%%=*}
    awk -v set="$name" -v bound="${bound[$name]:--}" -v rss_bound="$rss_bound_mib" '
      $1 == set {
        ++shapes
        if (bound != "-" && $3 > bound) ++over
        if ($3 > worst) { worst = $3; shape = $2 }
        if ($4 > rss) { rss = $4; rss_shape = $2 }
      }
      END {
        ok = (bound == "-" || worst <= bound) && rss <= rss_bound ? "within" : "OUTSIDE"
        printf "- %s: worst ratio %.3f (%s), goal <= %s, %d of %d shapes over it; worst peak RSS %.1f MiB (%s), goal <= %d MiB: %s the goal\n",
               set, worst, shape, bound, over, shapes, rss, rss_shape, rss_bound, ok
      }' "$measured"
  done
  echo
  echo "## Worst shapes of each kernel set"
  echo
  for set in "${sets[@]}"; do
    name=${set%%=*}
    echo "- $name: $(awk -v set="$name" '$1 == set { print $3, $2 }' "$measured" |
      sort -rn | head -8 | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }')"
  done
  echo
  echo "## Worst shape of each width"
  echo
  names=()
  for set in "${sets[@]}"; do names+=("${set%%=*}"); done
  awk -v names="${names[*]}" '
    {
      m = substr($2, 2, index($2, "-") - 2) + 0
      if ($3 > worst[$1, m]) { worst[$1, m] = $3; shape[$1, m] = $2 }
      widths[m] = 1
    }
    END {
      count = split(names, set, " ")
      line = "| m |"; rule = "|---:|"
      for (s = 1; s <= count; ++s) { line = line " " set[s] " worst |"; rule = rule "---|" }
      print line; print rule
      for (m in widths) sorted[++n] = m + 0
      for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
      for (i = 1; i <= n; ++i) {
        m = sorted[i]; line = "| " m " |"
        for (s = 1; s <= count; ++s) line = line " " worst[set[s], m] " " shape[set[s], m] " |"
        print line
      }
    }' "$measured"
  echo
  echo "## All shapes"
  echo
  cat "$data/table.md"
} >"$report"
echo
sed -n '/^## Summary/,/^## All/p' "$report" | sed '$d'
echo "matrix: $elapsed s; written to $report"
