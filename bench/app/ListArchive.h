#pragma once
// The window benchmarks' large listing archive, made once into the data folder and shared by
// them: lMembers empty stored members in 1,000 folders, "list-<lMembers>.zip".
#include <QString>

// The archive's path in sFolder (made, with the folder, when it is not there yet).
QString ListArchive(const QString& sFolder, int lMembers);
