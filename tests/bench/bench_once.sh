#!/bin/sh
# A benchmark program run once, at its shortest: it ends with 0, no benchmark reports an error, and it
# writes nothing on stderr (the library's own lines go with the results, to stdout), so that a warning of
# its fixtures fails here rather than in a user's make bench. Its temporary files go in a folder of
# their own, which it must leave empty.
#   bench_once.sh PROGRAM
set -u
program="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/tmp"
TMPDIR="$out/tmp" "$program" --benchmark_min_time=0 --benchmark_format=json >"$out/results.json" \
    2>"$out/stderr.txt"
code=$?
failed=0
left=$(ls -A "$out/tmp")
if [ -n "$left" ]; then
    echo "left in the temporary folder:" $left
    failed=1
fi
if [ "$code" != 0 ]; then
    echo "$(basename "$program") ended with $code"
    failed=1
fi
if grep -q '"error_occurred": true' "$out/results.json"; then
    echo "benchmarks that reported an error:"
    grep '"error_message"' "$out/results.json"
    failed=1
fi
if [ -s "$out/stderr.txt" ]; then
    echo "$(wc -l <"$out/stderr.txt") lines on stderr where none were expected:"
    cat "$out/stderr.txt"
    failed=1
fi
exit $failed
