#!/usr/bin/env bash
# Compares two output trees of bench_output_corpus byte for byte:
#   bench/compare_outputs.sh A B
# Lists every file under A and under B (by path relative to each), runs cmp on
# each pair and names each file that differs or is on one side only. The last
# line: files=N same=N differ=N missing=N (N files in either tree; missing:
# present on one side only).
#
# A backup record (*.morel_stamp) names the inode and modification time of
# the file it stands for, which differ on every run however equal the bytes:
# it is compared without its "inode" and "modified_ns" lines (its size and
# SHA-256 still count). Every other file is compared whole.
set -u
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 A B (two folders)" >&2
    exit 2
fi
a=$1
b=$2
list=$(mktemp) || exit 2
trap 'rm -f "$list"' EXIT
# NUL-separated relative paths of both trees, each once.
{ (cd "$a" && find . \( -type f -o -type l \) -print0); (cd "$b" && find . \( -type f -o -type l \) -print0); } |
    sort -z -u >"$list"
files=0 same=0 differ=0 missing=0
while IFS= read -r -d '' rel; do
    files=$((files + 1))
    if [ ! -e "$a/$rel" ] && [ ! -L "$a/$rel" ]; then
        missing=$((missing + 1)); printf 'only in B: %s\n' "$rel"
    elif [ ! -e "$b/$rel" ] && [ ! -L "$b/$rel" ]; then
        missing=$((missing + 1)); printf 'only in A: %s\n' "$rel"
    elif [[ $rel == *.morel_stamp ]] &&
        cmp -s <(grep -v -e '^inode ' -e '^modified_ns ' "$a/$rel") <(grep -v -e '^inode ' -e '^modified_ns ' "$b/$rel"); then
        same=$((same + 1))
    elif cmp -s "$a/$rel" "$b/$rel"; then
        same=$((same + 1))
    else
        differ=$((differ + 1)); printf 'differ: %s\n' "$rel"
    fi
done <"$list"
echo "files=$files same=$same differ=$differ missing=$missing"
[ "$differ" -eq 0 ] && [ "$missing" -eq 0 ]
