#!/bin/sh
# Resizes the project's input images into resized.
# Usage: RUN_RESIZE_ONLY.sh PROJECT_ROOT [options...]
# The options (--skip_existing, --max_side N, ...) go on to the slate script
# unchanged. The executable lies two folders up, beside engine/.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
exe_name=morelimagetool
. "$here/step_preamble.inc"
# exec: the step's process becomes the slate script itself, so killing it stops the work.
exec "$exe" --launch=resize_only "--workdir=$root" --mode=resize_only "$@"
