#!/bin/sh
# WindowClassCheck.sh PROGRAM DESKTOP_ENTRY WORK
#
# Starts the program on a private X server (Xvfb) and checks that its main window's WM_CLASS
# names the class the desktop entry's StartupWMClass gives, so that task bars and docks put
# the window under the entry (and its icon). The program runs with a home of its own in WORK.
set -eu
program=$1
entry=$2
work=$3
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || { echo "no StartupWMClass in $entry"; exit 1; }
rm -rf "$work"
mkdir -p "$work/home" "$work/hives" "$work/runtime"
chmod 700 "$work/runtime"

xvfb-run -a -s "-nolisten tcp" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_RUNTIME_DIR="$work/runtime" CRVX_HIVE_DIR="$work/hives" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-bus" QT_QPA_PLATFORM=xcb \
  sh -c '
    "$1" >"$2/out.txt" 2>&1 &
    pid=$!
    tries=0
    # Until the window is mapped (a minute at most).
    until id=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"Unzip Tester\".*/\1/p" | head -n1); [ -n "$id" ]; do
      kill -0 "$pid" 2>/dev/null || { echo "the program ended:"; cat "$2/out.txt"; exit 1; }
      tries=$((tries + 1))
      [ "$tries" -lt 600 ] || { echo "no window"; kill "$pid"; exit 1; }
      sleep 0.1
    done
    xprop -id "$id" WM_CLASS > "$2/class.txt"
    kill -TERM "$pid"
    wait "$pid" || true
  ' sh "$program" "$work"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' "$work/class.txt")
echo "window class: $(cat "$work/class.txt")"
echo "desktop entry: StartupWMClass=$wanted"
[ "$class" = "$wanted" ]
