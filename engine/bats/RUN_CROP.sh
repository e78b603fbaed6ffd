#!/bin/sh
# Crops the project's renamed_resized images into cropped with the unified crop.
# Usage: RUN_CROP.sh PROJECT_ROOT [options...]
# The options (--skip_existing, --pad N, ...) go on to the crop unchanged. The
# crop executable lies two folders up, beside engine/.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
exe_name=crop_from_alphaC
. "$here/step_preamble.inc"
# exec: the step's process becomes the crop itself, so killing it stops the work.
exec "$exe" "--workdir=$root" "$@"
