#!/usr/bin/env bash
# Builds zidez and starts it on the bundled demo kit: a fresh copy of the
# demo designs in build-demo/demo every time (what a previous run changed is
# gone), with the kit's programs KESL, TOVA and TESK (built in build-demo)
# and the editor stand-in EDLIN on PATH.
# ZIDEZ_DEMO_BUILD names a build directory that is already built: then
# nothing is installed or built, and the copy goes into its demo/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${ZIDEZ_DEMO_BUILD:-}"
if [[ -z "$build" ]]; then
    build="$root/build-demo"
    scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIDEZ_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
fi
build="$(cd "$build" && pwd)"

demo="$build/demo"
rm -rf -- "$demo"
mkdir -p "$demo"
cp -R kit/demo/. "$demo/"
cp kit/ZIDEZ.CFG kit/ZRM.DL "$demo/"
cd "$demo"
PATH="$build:$root/kit/bin:$PATH" exec "$build/zidez" "$@"
