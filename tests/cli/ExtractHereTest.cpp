// Where "extract here" puts an archive: the one-top-folder rule and the folder named after
// the archive, decided without the engine.
#include "cli/ExtractHere.h"
#include "tests/support/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TopCase {
    const char* sName;
    QStringList vPaths;
    // An empty string stands for "no single top folder", the result expected of mixed tops, of a
    // path that steps up and of an empty list.
    QString sTop;
};
// GoogleTest finds this by the argument's type and prints the case's name when a test fails, where
// it would otherwise dump the struct's bytes.
void PrintTo(const TopCase& c, std::ostream* os) { *os << c.sName; }

class SingleTopFolderTest : public ::testing::TestWithParam<TopCase>
{
};

TEST_P(SingleTopFolderTest, Paths)
{
    EXPECT_EQ(SingleTopFolder(GetParam().vPaths), GetParam().sTop);
}

INSTANTIATE_TEST_SUITE_P(
    ExtractHere, SingleTopFolderTest,
    ::testing::Values(
        TopCase{"OneFolder", {QStringLiteral("p/"), QStringLiteral("p/a"), QStringLiteral("p/s/b")}, QStringLiteral("p")},
        TopCase{"BackslashesAndDotParts", {QStringLiteral("./p\\a"), QStringLiteral("p//s/./b")}, QStringLiteral("p")},
        TopCase{"OnlyTheFolderItself", {QStringLiteral("p/")}, QStringLiteral("p")},
        TopCase{"AFileAtTheTop", {QStringLiteral("p/a"), QStringLiteral("readme")}, {}},
        TopCase{"TwoFolders", {QStringLiteral("p/a"), QStringLiteral("q/b")}, {}},
        TopCase{"CaseCounts", {QStringLiteral("p/a"), QStringLiteral("P/b")}, {}},
        TopCase{"StepsUp", {QStringLiteral("../a/b")}, {}},
        TopCase{"Nothing", {}, {}}));

TEST(FolderNameForTest, LastExtensionGoes)
{
    EXPECT_EQ(FolderNameFor(QStringLiteral("/x/photos.zip")), QStringLiteral("photos"));
    EXPECT_EQ(FolderNameFor(QStringLiteral("/x/a.tar.zip")), QStringLiteral("a.tar"));
    EXPECT_EQ(FolderNameFor(QStringLiteral("/x/data")), QStringLiteral("data"));
    // The leading dot starts the whole name here, so nothing is cut: removing ".zip" would leave
    // an empty folder name.
    EXPECT_EQ(FolderNameFor(QStringLiteral("/x/.zip")), QStringLiteral(".zip"));
}

TEST(MakeNewFolderTest, NumbersTakenNamesAndSaysWhyItCannot)
{
    testzip::ScratchDir dir("here");
    const QString sParent = QString::fromStdString(dir.Path().string());
    QString sError;
    // The calls build on each other. This one creates "n", so the next finds it taken and moves on
    // to "n (2)".
    EXPECT_EQ(MakeNewFolder(sParent, QStringLiteral("n"), sError), sParent + QStringLiteral("/n"));
    EXPECT_EQ(MakeNewFolder(sParent, QStringLiteral("n"), sError), sParent + QStringLiteral("/n (2)"));
    // A plain file takes a name just as a folder does, so the third call has to pass over "n (3)"
    // and end at "n (4)".
    QFile f(sParent + QStringLiteral("/n (3)"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(MakeNewFolder(sParent, QStringLiteral("n"), sError), sParent + QStringLiteral("/n (4)"));
    EXPECT_TRUE(sError.isEmpty());

    // The parent is now the plain file made above, so no folder can be created below it. The
    // result is empty and the message holds the path that was tried.
    EXPECT_TRUE(MakeNewFolder(sParent + QStringLiteral("/n (3)"), QStringLiteral("n"), sError).isEmpty());
    EXPECT_TRUE(sError.contains(QStringLiteral("n (3)/n"))) << sError.toStdString();
}

} // namespace
