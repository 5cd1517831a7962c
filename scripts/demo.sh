#!/usr/bin/env bash
# Builds zidez and starts it on the bundled demo kit: a fresh copy of the
# demo designs in build-demo/demo, with the kit's compiler KESL (built in
# build-demo) and the demo stand-ins for the simulator and tutorial on PATH.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIDEZ_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" >/dev/null

demo="$root/build-demo/demo"
if [[ ! -d "$demo" ]]; then
    mkdir -p "$demo"
    cp -R kit/demo/. "$demo/"
    cp kit/ZIDEZ.CFG "$demo/" 2>/dev/null || true
    cp kit/ZRM.DL "$demo/"
fi
cd "$demo"
PATH="$root/build-demo:$root/kit/bin:$PATH" exec "$root/build-demo/zidez" "$@"
