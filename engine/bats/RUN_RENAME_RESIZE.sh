#!/bin/sh
# Renames the project's input images by their slate images and resizes them into renamed_resized.
# Usage: RUN_RENAME_RESIZE.sh PROJECT_ROOT [options...]
# The options (--skip_existing, --max_side N, ...) go on to the slate script
# unchanged. The executable lies two folders up, beside engine/.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
exe_name=morelimagetool
. "$here/step_preamble.inc"
# exec: the step's process becomes the slate script itself, so killing it stops the work.
exec "$exe" --launch=rename_resize "--workdir=$root" --mode=rename_resize "$@"
