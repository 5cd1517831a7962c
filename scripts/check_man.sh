#!/usr/bin/env bash
# Renders the man page with every groff warning on; any warning fails.
set -euo pipefail
page="${1:-$(dirname "$0")/../man/zidez.1}"
warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page" 2>&1)
if [[ -n "$warnings" ]]; then
    echo "$warnings" >&2
    exit 1
fi
