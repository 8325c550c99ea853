#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program of the build under Wine, for
# ctest and its test discovery. The Wine prefix is WINEPREFIX when set, else PREFIX; it is
# created on first use. One persistent wineserver with Wine's services serves every run,
# so no test waits on their start, and they are started with their output sent away,
# since a process left holding ctest's output would make it wait forever.
set -eu
prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init >/dev/null 2>&1 </dev/null 9>&-
    fi
    # The server's socket: under /tmp/.wine-UID, or where the prefix's file "wineserver"
    # says (Debian's packages).
    id=$(stat -c '%d %i' "$WINEPREFIX" | awk '{ printf "server-%x-%x", $1, $2 }')
    folder=".wine-$(id -u)"
    if [ -f "$WINEPREFIX/wineserver" ]; then
        folder=$(cat "$WINEPREFIX/wineserver")
    fi
    if [ ! -S "/tmp/$folder/$id/socket" ]; then
        wineserver -p300 >/dev/null 2>&1 </dev/null 9>&-
        wine cmd /c exit >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
