#pragma once
// Creates one folder, its path taken as typed (relative to the current folder when not
// absolute). On failure, sError receives the system's description of it; a folder that
// already exists is a failure.
#include <QString>

bool CreateFolder(const QString& sPath, QString& sError);
