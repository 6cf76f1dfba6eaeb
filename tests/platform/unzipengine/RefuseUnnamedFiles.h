#pragma once
// While on, the program's openat refuses O_TMPFILE (EOPNOTSUPP), as a file system without
// unnamed files does.
void RefuseUnnamedFiles(bool bRefuse);
