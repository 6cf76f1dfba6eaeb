#pragma once
// Copies of members handed to other programs (opened with the desktop's application, dragged
// out to a file manager): extracted into a folder of the program's own, 0700, under the
// user's runtime folder ($XDG_RUNTIME_DIR, else the cache folder), which goes with this
// object when the program ends.
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

class PrivateCopies
{
public:
    PrivateCopies();
    ~PrivateCopies();
    PrivateCopies(const PrivateCopies&) = delete;
    PrivateCopies& operator=(const PrivateCopies&) = delete;

    // The program's folder; empty when none could be made.
    QString Root() const;
    // A new empty folder inside it for one request, so copies of the same name never meet;
    // empty when it could not be made.
    QString NewFolder();

    // Every file below sFolder becomes read-only: the copy is for looking at, and an
    // application that saves to it is told so instead of changing a file that will vanish.
    static void MakeReadOnly(const QString& sFolder);
    // The files and folders directly in sFolder, as absolute paths in name order.
    static QStringList TopLevel(const QString& sFolder);

private:
    std::unique_ptr<QTemporaryDir> m_pRoot;
    int m_nFolders = 0;
};
