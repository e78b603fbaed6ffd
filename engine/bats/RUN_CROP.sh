#!/bin/sh
# Crops the project's renamed_resized images into cropped with the unified crop.
# Usage: RUN_CROP.sh PROJECT_ROOT [options...]
# The options (--skip_existing, --pad N, ...) go on to the crop unchanged. The
# crop executable lies two folders up, beside engine/.
if [ "$#" -lt 1 ]; then
    echo "usage: RUN_CROP.sh PROJECT_ROOT [options...]" >&2
    exit 2
fi
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
exe="$here/../../crop_from_alphaC"
if [ ! -x "$exe" ]; then
    echo "crop_from_alphaC not found beside the step scripts: $exe" >&2
    exit 1
fi
root=$1
shift
# exec: the step's process becomes the crop itself, so killing it stops the work.
exec "$exe" "--workdir=$root" "$@"
