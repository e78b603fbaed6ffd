#!/bin/sh
# Resizes the project's input images into resized.
# Usage: RUN_RESIZE_ONLY.sh PROJECT_ROOT [options...]
# The options (--skip_existing, --max_side N, ...) go on to the slate script
# unchanged. The executable lies two folders up, beside engine/.
if [ "$#" -lt 1 ]; then
    echo "usage: RUN_RESIZE_ONLY.sh PROJECT_ROOT [options...]" >&2
    exit 2
fi
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
exe="$here/../../morelimagetool"
if [ ! -x "$exe" ]; then
    echo "morelimagetool not found beside the step scripts: $exe" >&2
    exit 1
fi
root=$1
shift
# exec: the step's process becomes the slate script itself, so killing it stops the work.
exec "$exe" --launch=resize_only "--workdir=$root" --mode=resize_only "$@"
