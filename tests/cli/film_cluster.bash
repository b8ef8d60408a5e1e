# What the film tests over several processes share: a small film whose last frames are deep,
# rendered whole by one process, and the check that a split run wrote the same files.
# Sourced with FRACTAL_RENDER set and a fresh folder in $work.
# shellcheck shell=bash
: "${FRACTAL_RENDER:?}" "${work:?}"

# Twelve frames at 64x48 from the preset to 1e20, the last five past the doubles. MaxIter rises
# to 50,000 so that every deep frame shows the set's edge: at 2,000 most are one colour, and
# equal blank frames would prove nothing.
printf '%s\n' 'Re: -0.743643887037158704752191506114774' \
    'Im: 0.131825904205311970493132056385139' 'Zoom: 1e20' 'Iterations: 2000' >"$work/target.kfr"
film=(--film 12 --to "$work/target.kfr" --maxiter 100 --maxiter-to 50000 --size 64x48)

# The film by one process, into $work/whole, every frame with structure to compare.
render_whole() {
    mkdir "$work/whole"
    "$FRACTAL_RENDER" "${film[@]}" -o "$work/whole/f%03d.bmp" 2>"$work/whole.log" || {
        cat "$work/whole.log" >&2
        fail "one process did not render the film"
    }
    local frame colours
    for frame in "$work"/whole/*; do
        colours=$(colour_count "$frame")
        ((colours >= 16)) || fail "${frame##*/} has $colours colours: too blank to compare"
    done
}

# The distinct pixels of a BMP as fractal-render writes it: 4 bytes each after a 54-byte header.
colour_count() {
    od -An -v -tx4 -j54 "$1" | tr -s ' ' '\n' | sed '/^$/d' | sort -u | wc -l
}

# Every frame of $work/whole, and nothing else, in the folder given, byte for byte.
same_frames() {
    local folder=$1 frame
    local split=("$folder"/*) whole=("$work"/whole/*)
    [[ "${split[*]##*/}" == "${whole[*]##*/}" ]] ||
        fail "$folder holds ${split[*]##*/} instead of ${whole[*]##*/}"
    for frame in "${whole[@]}"; do
        cmp "$frame" "$folder/${frame##*/}" || fail "${frame##*/} differs from one process's"
    done
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
