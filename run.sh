#!/usr/bin/env bash
# Builds the program and starts it on the demo market (created on first start).
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
velkora_install_packages
. ./scripts-ccache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Only what runs here: the program (with the suite libraries it links), the
# chart program it starts on the first chart request, and the demo market
# generator; ./test.sh builds the tests.
cmake --build build --target velkora-kabuka velkora-chart velkora-demo-market
data="${XDG_DATA_HOME:-$HOME/.local/share}/Velkora"
# Only a folder that does not exist yet gets the demo market: an existing one may
# hold the user's own lists, which the generator would write over.
if [ ! -e "$data" ]; then
    echo "Creating the demo market in $data ..."
    ./build/bin/velkora-demo-market "$data"
fi
echo "Market data folder: $data"
if [ -x ./build/bin/velkora-kabuka ]; then
    exec ./build/bin/velkora-kabuka
else
    echo "The program is not built yet; the data folder is ready."
fi
