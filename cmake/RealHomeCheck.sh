#!/bin/sh
# RealHomeCheck.sh record|compare STATE_FILE [TRACE...]
#
# Records, then compares, what the tests could write into the real user's home if they
# escaped their own folders: the program's settings and data, the Qt dialogs' history, the
# file-type defaults. Run with the real HOME (by CTest, not inside a test's environment).
#
# The program's own places must not change at all. The shared files (Qt's dialog history,
# mimeapps.list, ...) are also written by every other Qt program of the user, tests of other
# build trees included: a change there fails only when the file names a path inside one of
# the TRACE folders (the build and source tree; or the desktop id) that it did not name before, as a file dialog
# opened by these tests leaves its folders in the history.
set -eu
mode=$1
state=$2
shift 2
home=${HOME:?}

own="
.config/corvex .config/Corvex .local/share/corvex .local/share/Corvex .cache/corvex .cache/Corvex"
shared="
.config/QtProject.conf .config/Trolltech.conf .config/mimeapps.list .local/share/applications
.local/share/recently-used.xbel"

snapshot() {
  for p in $own $shared; do
    if [ -e "$home/$p" ] || [ -L "$home/$p" ]; then
      find "$home/$p" -printf "$p/%P|%y|%s|%T@|%m\n" 2>/dev/null | sort
    else
      echo "$p/|absent"
    fi
  done
}

# The paths inside the TRACE folders that the file names.
traces() {
  file=$1
  shift
  [ -f "$file" ] || return 0
  for t in "$@"; do
    pattern=$(printf '%s' "$t" | sed 's/[].[*^$\\]/\\&/g')
    grep -aoE "$pattern[^ ,\"']*" "$file" || true
  done | sort -u
}

case $mode in
record)
  mkdir -p "$(dirname "$state")"
  snapshot > "$state"
  for p in $shared; do
    traces "$home/$p" "$@" | sed "s#^#$p|trace|#"
  done > "$state.traces"
  echo "recorded $(wc -l < "$state") entries under $home"
  ;;
compare)
  [ -f "$state" ] || { echo "no record in $state"; exit 1; }
  changed=$(snapshot | diff "$state" - | sed -n 's/^[<>] //p' | cut -d'|' -f1 | sort -u)
  failed=0
  for entry in $changed; do
    mine=""
    for o in $own; do
      case "$entry" in "$o"/*) mine=yes ;; esac
    done
    if [ -n "$mine" ]; then
      echo "changed: $home/$entry (the program's own place)" >&2
      failed=1
      continue
    fi
    file="$home/${entry%/}"
    new=$(traces "$file" "$@" | while read -r t; do
            grep -qxF "${entry%/}|trace|$t" "$state.traces" || echo "$t"
          done)
    if [ -n "$new" ]; then
      echo "changed: $file, and it names now: $new" >&2
      failed=1
    else
      echo "note: $file changed, without a trace of these tests (another program)"
    fi
  done
  if [ "$failed" -ne 0 ]; then
    echo "the tests changed the real home ($home)" >&2
    exit 1
  fi
  echo "the real home ($home) is unchanged by these tests"
  ;;
*)
  echo "usage: $0 record|compare STATE_FILE [TRACE...]" >&2
  exit 2
  ;;
esac
