#pragma once
// Where "extract here" puts an archive's members: beside the archive, into a new folder named
// after it, unless every member lies below one top folder that is not there yet; then that
// folder is made beside the archive as it is. A new folder never mixes with what exists:
// "photos (2)" when "photos" is taken.
#include <QString>
#include <QStringList>

// The one top folder of these member paths ("/" or "\" separators; empty and "." parts do
// not count), or empty when a member lies at the top or the paths have several.
QString SingleTopFolder(const QStringList& vPaths);

// The folder name for sArchive: its name without the last extension ("photos" for
// "photos.zip", "a.tar" for "a.tar.zip").
QString FolderNameFor(const QString& sArchive);

// Makes a new folder in sParent named sName, or "sName (2)", "sName (3)", ... when taken,
// and returns its path; empty with sError set when it cannot be made.
QString MakeNewFolder(const QString& sParent, const QString& sName, QString& sError);

// The decision for sArchive with its member paths: bMadeFolder says whether the returned
// folder was made here (the caller removes it again when nothing was put into it). bFlat:
// the members' folders are dropped, so the top folder does not count.
QString ExtractHereFolder(const QString& sArchive, const QStringList& vPaths, bool bFlat, bool& bMadeFolder,
                          QString& sError);
