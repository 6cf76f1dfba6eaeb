#pragma once
// The window benchmarks' data folder and their large listing archive, made once into it and
// shared by them: lMembers empty stored members in 1,000 folders, "list-<lMembers>.zip".
#include <QString>

// Where the benchmarks keep their data between runs: $CORVEX_BENCH_DATA, else the full data of
// bench/compare's default cache folder.
QString DataFolder();

// The archive's path in sFolder (made, with the folder, when it is not there yet).
QString ListArchive(const QString& sFolder, int lMembers);
