// File menu "Extract Here" and "Extract to Folder Named After the Archive": the marked members
// go beside the archive, with their folders, by the same rules as --extract-here.
#include "ExtractFixture.h"

#include <QAction>

namespace {

struct HereCase {
    const char* sName;
    bool bNamedFolder;
    bool bOneTopFolder;          // the archive holds project/..., else a.txt and docs/b.txt
    std::vector<int> vRows;      // selected rows; none: everything
    bool bUseFolderNames;        // the window's option, which these entries do not follow
    QStringList vFiles;          // below the archive's folder afterwards, archives left out
};
void PrintTo(const HereCase& c, std::ostream* os) { *os << c.sName; }

class ExtractHereMenuTest : public ExtractTest, public ::testing::WithParamInterface<HereCase>
{
};

TEST_P(ExtractHereMenuTest, WhereTheMembersGo)
{
    const HereCase& c = GetParam();
    testzip::Archive zip;
    if (c.bOneTopFolder) {
        zip.Add(testzip::Folder("project/"));
        zip.Add(testzip::File("project/README", "read me"));
        zip.Add(testzip::File("project/src/main.c", "int main;"));
    } else {
        zip.Add(testzip::File("a.txt", "alpha"));
        zip.Add(testzip::File("docs/b.txt", "beta"));
    }
    frmUnzip& w = Window();
    Open(w, WriteArchive(c.bOneTopFolder ? QStringLiteral("project-1.0.zip") : QStringLiteral("good.zip"), zip));
    w.ArchiveObject().SetUseFolderNames(c.bUseFolderNames);
    QAction* pEntry = c.bNamedFolder ? w.mnuExtractNamed : w.mnuExtractHere;
    ASSERT_TRUE(pEntry->isEnabled());
    w.lvwZip->clearSelection();
    for (int r : c.vRows)
        w.lvwZip->selectionModel()->select(w.ListModel().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    pEntry->trigger();
    EXPECT_TRUE(WaitForCall(w));
    QStringList vFiles = FilesIn(WorkPath(QString()));
    vFiles.removeIf([](const QString& s) { return s.endsWith(QLatin1String(".zip")); });
    EXPECT_EQ(vFiles, c.vFiles);
    EXPECT_EQ(w.ArchiveObject().UseFolderNames(), c.bUseFolderNames) << "the option is the user's";
}

INSTANTIATE_TEST_SUITE_P(
    Window, ExtractHereMenuTest,
    ::testing::Values(
        HereCase{"HereIntoAFolderNamedAfterIt", false, false, {}, true,
                 {QStringLiteral("good/a.txt"), QStringLiteral("good/docs/b.txt")}},
        HereCase{"HereOneTopFolderAsItIs", false, true, {}, true,
                 {QStringLiteral("project/README"), QStringLiteral("project/src/main.c")}},
        HereCase{"NamedFolderEvenForOneTopFolder", true, true, {}, true,
                 {QStringLiteral("project-1.0/project/README"), QStringLiteral("project-1.0/project/src/main.c")}},
        // Only docs/b.txt is marked: it lies below one top folder.
        HereCase{"TheMarkedMembersDecide", false, false, {1}, true, {QStringLiteral("docs/b.txt")}},
        HereCase{"FoldersKeptWhateverTheOption", true, false, {}, false,
                 {QStringLiteral("good/a.txt"), QStringLiteral("good/docs/b.txt")}}));

} // namespace
