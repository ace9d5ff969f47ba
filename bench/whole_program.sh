#!/bin/sh
# Whole-program benchmark of ormle in a pseudo-terminal (see whole_program.py).
# Builds nothing: uses the binary given as the first argument, else $ORMLE,
# else the newer of build/ormle and build-bench/ormle.
#   sh bench/whole_program.sh [ORMLE] [--sizes 1,10,100] [--runs 5]
here=$(dirname "$0")
if ! command -v python3 >/dev/null 2>&1; then
    echo "whole_program: python3 is missing; benchmark skipped" >&2
    exit 0
fi
exec python3 "$here/whole_program.py" "$@"
