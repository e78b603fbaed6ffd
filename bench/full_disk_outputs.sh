#!/bin/bash
# Full disk under the real executable: crop2 writes the PNGs and JPEGs of a
# folder of background-removed pictures onto a small file system that runs
# out of room part-way. Every file in its output folders must be whole (a
# picture a decoder reads without a warning), no temporary may be left, and
# every FAIL line must give the system's cause.
#
#   bench/full_disk_outputs.sh [EXECUTABLE]    (default build/morelimagetool)
#
# Needs to mount a tmpfs (root); without that it says why and exits 77.
# Last line: files=N ok=N fail=N outputs=N whole=N broken=N leftovers=N causes_ok=0|1
set -u
exe=$(readlink -f "${1:-build/morelimagetool}")
[ -x "$exe" ] || { echo "no executable at $exe"; exit 2; }
for tool in convert identify; do
    command -v "$tool" >/dev/null || { echo "needs ImageMagick's $tool"; exit 77; }
done
mnt=$(mktemp -d)
if ! mount -t tmpfs -o size=3m tmpfs "$mnt" 2>/dev/null; then
    rmdir "$mnt"
    echo "cannot mount a small file system here (mounting needs root); nothing was run"
    exit 77
fi
trap 'umount "$mnt"; rmdir "$mnt"' EXIT
mkdir "$mnt/in"
files=14
for i in $(seq -w 1 $files); do
    # Noise inside a transparent border: large PNGs that do not compress.
    convert -size 300x220 xc:none \( -size 240x160 -seed "$i" plasma:fractal -attenuate 4 +noise Random \) \
        -gravity center -composite "$mnt/in/p$i.png" || exit 2
done
# Leave room for a few outputs only.
avail_kb=$(df -k --output=avail "$mnt" | tail -1)
fill_kb=$((avail_kb - 700))
[ "$fill_kb" -gt 0 ] && dd if=/dev/zero of="$mnt/filler" bs=1k count="$fill_kb" status=none 2>/dev/null

log=$(mktemp)
"$exe" --launch=crop2 --in_dir "$mnt/in" >"$log" 2>&1
ok=$(grep -c '^OK ' "$log")
fail=$(grep -c '^FAIL ' "$log")
causes_ok=1
while IFS= read -r line; do
    case "$line" in *"No space left on device"*) ;; *) causes_ok=0; echo "FAIL without the system's cause: $line" ;; esac
done < <(grep '^FAIL ' "$log")
outputs=0 whole=0 broken=0
for f in "$mnt"/in/cropped_png/* "$mnt"/in/cropped_jpg/*; do
    [ -e "$f" ] || continue
    outputs=$((outputs + 1))
    if convert -regard-warnings "$f" null: 2>/dev/null; then
        whole=$((whole + 1))
    else
        broken=$((broken + 1))
        echo "broken output: $f"
    fi
done
leftovers=$(find "$mnt/in" -name '.*.morel.tmp' | wc -l)
# Every picture reported OK has both its outputs, whole.
for name in $(grep '^OK ' "$log" | awk '{print $2}'); do
    stem=${name%.*}
    [ -s "$mnt/in/cropped_png/$name" ] && [ -s "$mnt/in/cropped_jpg/$stem.jpg" ] || { echo "OK without its outputs: $name"; broken=$((broken + 1)); }
done
rm -f "$log"
echo "files=$files ok=$ok fail=$fail outputs=$outputs whole=$whole broken=$broken leftovers=$leftovers causes_ok=$causes_ok"
[ "$broken" -eq 0 ] && [ "$leftovers" -eq 0 ] && [ "$causes_ok" -eq 1 ] && [ $((ok + fail)) -eq "$files" ] && [ "$fail" -gt 0 ]
