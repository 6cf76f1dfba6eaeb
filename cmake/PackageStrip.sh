#!/bin/sh
# The strip the quick package build uses: as Debian's dh_strip strips (the compilers' .comment
# and .note sections go too).
exec strip --remove-section=.comment --remove-section=.note "$@"
