#!/bin/sh
# Bracketed-paste benchmark of ormle in a pseudo-terminal (see paste.py).
# Builds nothing: uses the binary given last, else $ORMLE, else build/ormle.
#   sh bench/paste.sh [--size BYTES] [--typed-size BYTES] [--runs N] [ORMLE]
here=$(dirname "$0")
if ! command -v python3 >/dev/null 2>&1; then
    echo "paste: python3 is missing; benchmark skipped" >&2
    exit 0
fi
exec python3 "$here/paste.py" "$@"
