#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a higher layer. The
# layers, lowest first; folders on one line share a layer and may include
# each other. main.cpp stands above them all.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(
    "platform"
    "settings"
    "screen"
    "menu"
    "files device"
    "tools viewer"
    "overlay"
    "shell"
)

declare -A level
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do level[$folder]=$i; done
done

status=0
for file in $(find src -name '*.cpp' -o -name '*.h' | sort); do
    folder=$(echo "$file" | cut -d/ -f2)
    [ -n "${level[$folder]+set}" ] || continue  # main.cpp, the kit's programs
    while IFS= read -r included; do
        target=${included%%/*}
        [ -n "${level[$target]+set}" ] || continue
        if [ "${level[$target]}" -gt "${level[$folder]}" ]; then
            echo "$file: includes $included, a header of a higher layer ($target above $folder)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
[ $status -eq 0 ] && echo "layers: no include goes up"
exit $status
