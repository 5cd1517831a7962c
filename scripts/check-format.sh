#!/usr/bin/env bash
# Checks that the C++ sources of src/, tests/ and tools/ follow the
# checked-in .clang-format; lists every file that differs and fails then.
# It never rewrites a file (clang-format -i does that).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "$file: not formatted"
        status=1
    fi
done < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h')
[ $status -eq 0 ] && echo "format: every file follows .clang-format"
exit $status
