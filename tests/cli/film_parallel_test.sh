#!/usr/bin/env bash
# The recipe of docs/films.md with GNU parallel: the ranges of --print-jobs, two processes at a
# time of one thread each, write the same frames as one process rendering the whole film.
# Usage: film_parallel_test.sh FRACTAL-RENDER
set -euo pipefail
FRACTAL_RENDER=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/cli/film_cluster.bash
source "$(dirname "$0")/film_cluster.bash"

render_whole
"$FRACTAL_RENDER" "${film[@]}" --print-jobs 4 >"$work/jobs.txt"
[[ $(wc -l <"$work/jobs.txt") -eq 4 ]] || fail "--print-jobs 4 printed $(cat "$work/jobs.txt")"

mkdir "$work/split"
parallel --will-cite -j 2 --halt now,fail=1 "$FRACTAL_RENDER" "${film[@]}" --threads 1 \
    --frames {} -o "$work/split/f%03d.bmp" <"$work/jobs.txt" 2>"$work/parallel.log" || {
    cat "$work/parallel.log" >&2
    fail "parallel did not render every range"
}
same_frames "$work/split"
echo "4 ranges over 2 processes wrote the 12 frames of one process"
