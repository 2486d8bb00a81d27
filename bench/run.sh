#!/usr/bin/env bash
# Benchmarks the solver against the floor (a program that only reads .20.in
# in large blocks and looks at every byte once with SIMD), run alternately in
# one process tree so that the machine's drift hits both alike.
#
#   bench/run.sh [RUNS]
#
# Builds Release, writes the inputs into build/bench-data, and writes
# bench/results/table.md, bench/results/scaling.md and
# bench/results/scaling.png (the plot needs gnuplot: apt-get install
# gnuplot-nox). Not part of the tests: a benchmark never fails a build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-11}"
data="build/bench-data"
results="bench/results"
bin="build/release"

cmake --preset release >/dev/null
cmake --build --preset release --target solver read_floor make_input interleave >/dev/null
mkdir -p "$data" "$results"

solver="$PWD/$bin/src/solver"
floor="$PWD/$bin/bench/read_floor"
make_input="$bin/bench/make_input"

# name kind n m seed
inputs=(
  "sq-rand rand:0.5 5000 5000 1"
  "sq-dense rand:0.97 5000 5000 2"
  "sq-ones rand:1 5000 5000 3"
  "tall rand:0.9 2000000 100 4"
  "blocks blocks 3000 5000 5"
)

generate() {  # dir kind n m seed
  mkdir -p "$1"
  [[ -s "$1/.20.in" ]] || "$make_input" "$2" "$3" "$4" "$5" "$1/.20.in"
}

peak_rss_mib() {  # dir
  (cd "$1" && /usr/bin/time -f %M "$solver" 2>&1 >/dev/null | tail -1) |
    awk '{ printf "%.1f", $1 / 1024 }'
}

{
  echo "| input | n | m | file MiB | floor ms | solver ms | solver / floor | solver peak RSS MiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  for input in "${inputs[@]}"; do
    read -r name kind n m seed <<<"$input"
    dir="$data/$name"
    generate "$dir" "$kind" "$n" "$m" "$seed"
    read -r solver_ms floor_ms ratio _ _ < <("$bin/bench/interleave" "$runs" "$dir" "$solver" "$floor")
    size=$(stat -c %s "$dir/.20.in" | awk '{ printf "%.1f", $1 / 1048576 }')
    echo "| $name | $n | $m | $size | $floor_ms | $solver_ms | $ratio | $(peak_rss_mib "$dir") |"
  done
} | tee "$results/table.md"
echo

# Scaling: time against cells, square grids (density 0.5) and tall ones
# (100 columns, density 0.9).
: >"$results/scaling.dat"
{
  echo "| shape | n | m | cells | floor ms | solver ms | solver / floor |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for shape in square tall; do
    for cells in 10000 100000 1000000 3000000 10000000 25000000; do
      if [[ $shape == square ]]; then
        m=$(awk -v c="$cells" 'BEGIN { printf "%d", sqrt(c) + 0.5 }')
        n=$m
        kind=rand:0.5
      else
        m=100
        n=$((cells / 100))
        kind=rand:0.9
      fi
      dir="$data/scale-$shape-$cells"
      generate "$dir" "$kind" "$n" "$m" 7
      read -r solver_ms floor_ms ratio _ _ < <("$bin/bench/interleave" "$runs" "$dir" "$solver" "$floor")
      echo "$shape $((n * m)) $solver_ms $floor_ms" >>"$results/scaling.dat"
      echo "| $shape | $n | $m | $((n * m)) | $floor_ms | $solver_ms | $ratio |"
    done
  done
} | tee "$results/scaling.md"

if command -v gnuplot >/dev/null; then
  gnuplot <<PLOT
set terminal pngcairo size 800,520 noenhanced font ",11"
set output "$results/scaling.png"
set title "Wall time against grid size (median of $runs interleaved runs)"
set xlabel "cells (n * m), millions"
set ylabel "wall time, ms"
set xrange [0:*]
set yrange [0:*]
set grid
set key top left
plot "< grep '^square' $results/scaling.dat" using (\$2 / 1e6):3 with linespoints title "solver, square, p = 0.5", \
     "< grep '^square' $results/scaling.dat" using (\$2 / 1e6):4 with linespoints title "floor, square", \
     "< grep '^tall' $results/scaling.dat" using (\$2 / 1e6):3 with linespoints title "solver, 100 columns, p = 0.9", \
     "< grep '^tall' $results/scaling.dat" using (\$2 / 1e6):4 with linespoints title "floor, 100 columns"
PLOT
  echo "plot: $results/scaling.png"
else
  echo "gnuplot not found (apt-get install gnuplot-nox): no plot drawn"
fi
