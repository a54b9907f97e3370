#!/bin/sh
# Starts 株価一覧 from the desktop menu. On the very first start, when the
# default data folder does not exist and no other one is configured, it is
# filled with the demo market first, so that the program shows a market at once
# (an existing folder is never written: it may hold the user's own lists).
set -eu
here=$(dirname "$(readlink -f "$0")")
config="${XDG_CONFIG_HOME:-$HOME/.config}/Velkora/registry.ini"
data="${XDG_DATA_HOME:-$HOME/.local/share}/Velkora"
if [ ! -e "$data" ] && ! grep -qs '^QuorPath=' "$config"; then
    "$here/velkora-demo-market" "$data" >/dev/null
fi
exec "$here/velkora-kabuka" "$@"
