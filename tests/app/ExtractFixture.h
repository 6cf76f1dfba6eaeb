#pragma once
// The fixture of the tests that extract through the main window: archives, folders, the
// list's selection and the Extract command with its dialog answered.
#include "AppTestFixture.h"
#include "ExtractDriver.h"

#include "app/ZipListModel.h"

#include <QDirIterator>
#include <QItemSelectionModel>
#include <QTreeView>

#include <vector>

using apptest::AnswerExtractDialog;
using apptest::CloseWith;
using apptest::PickAndExtract;
using apptest::DialogClose;
using apptest::ExtractAnswer;
using apptest::PromptScript;

class ExtractTest : public AppTest
{
protected:
    // Seven files at the root, f1.txt … f7.txt, each holding its own name.
    QString SevenFiles(const QString& sName = QStringLiteral("seven.zip"), const std::string& sPrefix = "")
    {
        testzip::Archive zip;
        for (int i = 1; i <= 7; ++i) {
            const std::string sFile = "f" + std::to_string(i) + ".txt";
            zip.Add(testzip::File(sFile, sPrefix + sFile));
        }
        return WriteArchive(sName, zip);
    }

    // lCount members m1.txt … m<lCount>.txt, stored, each holding its own name.
    QString ManyMembers(int lCount, const QString& sName = QStringLiteral("many.zip"))
    {
        testzip::Archive zip;
        for (int i = 1; i <= lCount; ++i) {
            const std::string sFile = "m" + std::to_string(i) + ".txt";
            zip.Add(testzip::File(sFile, sFile).With(testzip::Method::Stored));
        }
        return WriteArchive(sName, zip);
    }

    QString NewFolder(const QString& sName)
    {
        const QString sPath = WorkPath(sName);
        EXPECT_TRUE(QDir().mkpath(sPath));
        return sPath;
    }

    static QStringList FilesIn(const QString& sFolder)
    {
        QStringList v;
        QDirIterator it(sFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            v << QDir(sFolder).relativeFilePath(it.next());
        v.sort();
        return v;
    }

    static void SelectRows(frmUnzip& w, std::initializer_list<int> vRows)
    {
        w.lvwZip->clearSelection();
        for (int r : vRows)
            w.lvwZip->selectionModel()->select(w.ListModel().index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static std::vector<int> SelectedRows(frmUnzip& w)
    {
        std::vector<int> v;
        for (int r = 0; r < w.ListModel().Count(); ++r)
            if (w.lvwZip->selectionModel()->isRowSelected(r, QModelIndex()))
                v.push_back(r);
        return v;
    }

    // Runs Extract with the dialog answered as given; returns what the dialog showed.
    apptest::ExtractSeen Extract(frmUnzip& w, ExtractAnswer answer)
    {
        auto pSeen = AnswerExtractDialog(std::move(answer));
        w.cmdExtract_Click();
        EXPECT_TRUE(pSeen->bShown);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_TRUE(WaitForCall(w));
        return *pSeen;
    }
};

