#!/usr/bin/env bash
# Every file of the project has its copyright and licence, and every licence named has its
# text in LICENSES/: reuse lint. Git tells it which files are the project's and which are
# build output, so outside a git checkout there is nothing to check.
set -euo pipefail
source=$1
if ! git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
    echo "not a git checkout: skipped"
    exit 77
fi
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
reuse --root "$source" lint >"$tmp" 2>&1 || { cat "$tmp" >&2; exit 1; }
