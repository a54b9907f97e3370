#!/bin/sh
# The desktop entry's action "市場データを更新": velkora-update in a terminal
# window that stays open until its summary has been read.
here=$(dirname "$(readlink -f "$0")")
if [ -z "$VELKORA_IN_TERMINAL" ] && ! [ -t 1 ]; then
    for terminal in x-terminal-emulator xterm; do
        if command -v "$terminal" >/dev/null 2>&1; then
            VELKORA_IN_TERMINAL=1 exec "$terminal" -e "$0" "$@"
        fi
    done
    echo "velkora-update-in-terminal: no terminal program found; run velkora-update in one" >&2
    exit 1
fi
"$here/velkora-update" "$@"
status=$?
printf '\n%s' "Enter で閉じます (press Enter to close) "
read -r _
exit $status
