#!/bin/sh
# Sweeps the limit of the address space (ulimit -v) around the limit at which
# a model's run first ends 0 on one thread, and counts the runs on more
# threads that end otherwise where one thread at the same limit ends 0, or
# whose result files (under the -o base: not a moving window's rasters)
# differ from one thread's.
#
#     bench/memory_sweep.sh <vlm_cmd> <model.vmd> [step_kB] [span_kB] [threads...]
#
# Models to sweep: build/bench/make_memory_cases <folder>. VLM_SWEEP_FILES=0
# leaves the files uncompared (random points draw new points at every run).
# Prints one line per
# limit ("<kB> 1:<exit> 2:<exit> ...", a "!" after each run that should
# have ended 0 or whose files differ) and a closing line with the counts.
set -u
cmd=$1
model=$2
step=${3:-2000}
span=${4:-40000}
shift 2
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
threads=${*:-"2 3 8"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run <kB> <threads> <base>: the exit code of one run.
run() {
    (ulimit -v "$1"; VLM_THREADS=$2 exec "$cmd" -m "$model" -o "$3" >"$work/log" 2>"$work/err")
    code=$?
    if [ -s "$work/err" ]; then
        echo "standard error at $1 kB on $2 threads:" >&2
        cat "$work/err" >&2
    fi
    return $code
}

# The lowest limit (to |step|) at which one thread ends 0.
lo=50000
hi=4000000
if ! run $hi 1 "$work/probe"; then
    echo "one thread does not run at $hi kB" >&2
    exit 1
fi
while [ $((hi - lo)) -gt "$step" ]; do
    mid=$(((lo + hi) / 2))
    if run $mid 1 "$work/probe"; then hi=$mid; else lo=$mid; fi
done
echo "one thread first runs at $hi kB ($(basename "$model"))"

bad=0
runs=0
limit=$((hi - 2 * step))
while [ $limit -le $((hi + span)) ]; do
    line="$limit 1:"
    rm -f "$work"/one.*
    run $limit 1 "$work/one"
    one=$?
    line="$line$one"
    for t in $threads; do
        rm -f "$work"/more.*
        run $limit "$t" "$work/more"
        code=$?
        runs=$((runs + 1))
        line="$line $t:$code"
        if [ $one -eq 0 ]; then
            same=yes
            [ "${VLM_SWEEP_FILES:-1}" = 0 ] || for f in "$work"/one.*; do
                [ -e "$f" ] || continue
                cmp -s "$f" "$work/more.${f##*/one.}" || same=no
            done
            if [ $code -ne 0 ] || [ $same = no ]; then
                bad=$((bad + 1))
                line="$line!"
            fi
        fi
    done
    echo "$line"
    limit=$((limit + step))
done
echo "$bad of $runs runs on more threads ended otherwise than one thread or wrote other files"
[ $bad -eq 0 ]
