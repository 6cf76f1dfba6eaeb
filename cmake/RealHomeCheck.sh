#!/bin/sh
# RealHomeCheck.sh record|compare STATE_FILE
#
# Records, then compares, what the tests could write into the real user's home if they
# escaped their own folders: the Qt dialogs' history, the program's settings and data, the
# file-type defaults. Run with the real HOME (by CTest, not inside a test's environment).
set -eu
mode=$1
state=$2
home=${HOME:?}

snapshot() {
  for p in .config/QtProject.conf .config/corvex .config/Corvex .config/mimeapps.list \
           .config/Trolltech.conf .local/share/corvex .local/share/Corvex \
           .local/share/applications .local/share/recently-used.xbel \
           .cache/corvex .cache/Corvex .cache/qtshadercache-x86_64-little_endian-lp64; do
    if [ -e "$home/$p" ] || [ -L "$home/$p" ]; then
      find "$home/$p" -printf '%P|%y|%s|%T@|%m\n' 2>/dev/null | sed "s#^#$p/#" | sort
    else
      echo "$p absent"
    fi
  done
}

case $mode in
record)
  mkdir -p "$(dirname "$state")"
  snapshot > "$state"
  echo "recorded $(wc -l < "$state") entries under $home"
  ;;
compare)
  [ -f "$state" ] || { echo "no record in $state"; exit 1; }
  if snapshot | diff -u "$state" -; then
    echo "the real home ($home) is unchanged"
  else
    echo "the tests changed the real home ($home): see the lines above" >&2
    exit 1
  fi
  ;;
*)
  echo "usage: $0 record|compare STATE_FILE" >&2
  exit 2
  ;;
esac
