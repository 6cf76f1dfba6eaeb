// The desktop's recent files: a new list, a list other programs wrote (kept as it was), the
// same archive again, names that need escaping, and the places where nothing may be written.
#include "shell/mRecentFiles.h"

#include "tests/support/ScratchDir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A list as GLib writes it, with another program's entry (and a private group) in it.
const QByteArray kOtherProgramsList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/someone/Letters/to%20Anna.odt" added="2026-12-01T10:00:00.000001Z" modified="2026-12-01T10:00:00.000001Z" visited="2026-12-01T10:00:00.000001Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:groups>
          <bookmark:group>LibreOffice</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="LibreOffice" exec="&apos;soffice %u&apos;" modified="2026-12-01T10:00:00Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// Indent 0 keeps the serialiser from adding indentation of its own. The result is QDom's output,
// not the bytes of the list file, so both sides of a comparison must go through this function.
QString Xml(const QDomNode& node)
{
    QString s;
    QTextStream out(&s);
    node.save(out, 0);
    return s;
}

// Each test gets a data folder inside its own scratch folder, reached through XDG_DATA_HOME. SetUp
// names that folder but does not create it, so a test that puts a list there first must make the
// folder itself. The variable belongs to the whole process, which is why the old value is saved
// before it is replaced and put back afterwards.
class RecentFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sSavedDataHome = qgetenv("XDG_DATA_HOME");
        m_sData = QString::fromStdString((m_scratch / "data").string());
        qputenv("XDG_DATA_HOME", m_sData.toLocal8Bit());
        m_sArchive = Archive(QStringLiteral("parcel.zip"));
    }
    void TearDown() override
    {
        // An exception in the test that makes the folder read-only would skip that test's own
        // restoring line, so write permission is given back here as well. Where the folder was
        // never made the call merely fails, and its result is ignored.
        QFile::setPermissions(m_sData, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_DATA_HOME", m_sSavedDataHome);
    }

    QString Archive(const QString& sName)
    {
        const QString sPath = QString::fromStdString((m_scratch / "archives").string()) + QLatin1Char('/') + sName;
        QDir().mkpath(QFileInfo(sPath).path());
        QFile f(sPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Four signature bytes and 18 zeros make the 22-byte end record of a ZIP without members.
        // Every name gets these same bytes, so a difference in the recorded type can only come
        // from the name.
        f.write("PK\x05\x06", 4);
        f.write(QByteArray(18, '\0'));
        return sPath;
    }

    QString List() const { return m_sData + QStringLiteral("/recently-used.xbel"); }

    // A list that is missing or cannot be opened reads as empty, just like an empty one. Tests
    // that care about the difference check for the file itself.
    QByteArray ListBytes() const
    {
        QFile f(List());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QDomDocument ListDocument() const
    {
        QDomDocument doc;
        // The second argument turns on namespace processing; without it the lookups by namespace
        // in Application and MimeType would find nothing. A list that does not parse fails the
        // test here, and the caller goes on with an empty document.
        EXPECT_TRUE(doc.setContent(ListBytes(), true)) << ListBytes().toStdString();
        return doc;
    }

    // The bookmark elements of the list, by the file each names.
    std::map<QString, QDomElement> Bookmarks() const
    {
        std::map<QString, QDomElement> v;
        const QDomDocument doc = ListDocument();
        for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("bookmark")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("bookmark")))
            v.emplace(QUrl::fromEncoded(e.attribute(QStringLiteral("href")).toUtf8()).toLocalFile(), e);
        return v;
    }

    // Matches by namespace and local name, so the prefix used in the list does not matter. Without
    // a match the result is a null element, whose attributes read as empty strings.
    static QDomElement Application(const QDomElement& bookmark, const QString& sName)
    {
        const QString sNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
        const QDomNodeList v = bookmark.elementsByTagNameNS(sNs, QStringLiteral("application"));
        for (int i = 0; i < v.count(); ++i)
            if (v.item(i).toElement().attribute(QStringLiteral("name")) == sName)
                return v.item(i).toElement();
        return {};
    }

    // With no mime-type element, item(0) is a null node and the result is an empty string, so a
    // comparison fails cleanly.
    static QString MimeType(const QDomElement& bookmark)
    {
        const QString sNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
        return bookmark.elementsByTagNameNS(sNs, QStringLiteral("mime-type")).item(0).toElement().attribute(
            QStringLiteral("type"));
    }

    testzip::ScratchDir m_scratch{"recent"};
    QByteArray m_sSavedDataHome;
    QString m_sData;
    QString m_sArchive;
};

TEST_F(RecentFilesTest, FirstArchiveMakesAPrivateListNamingItsTypeAndTheProgram)
{
    ASSERT_TRUE(AddToRecentFiles(m_sArchive));
    EXPECT_EQ(RecentFilesPath(), List());
    const auto v = Bookmarks();
    // The data folder did not exist before the call, so one entry here also shows that the folder
    // was made on the way.
    ASSERT_EQ(v.size(), 1u);
    const QDomElement bookmark = v.begin()->second;
    EXPECT_EQ(v.begin()->first, m_sArchive);
    EXPECT_FALSE(bookmark.attribute(QStringLiteral("added")).isEmpty());
    EXPECT_FALSE(bookmark.attribute(QStringLiteral("visited")).isEmpty());
    EXPECT_EQ(MimeType(bookmark), QStringLiteral("application/zip"));
    const QDomElement app = Application(bookmark, QStringLiteral("Corvex"));
    ASSERT_FALSE(app.isNull());
    EXPECT_EQ(app.attribute(QStringLiteral("count")), QStringLiteral("1"));
    EXPECT_EQ(app.attribute(QStringLiteral("exec")), QStringLiteral("'corvex %u'"));
    struct stat st = {};
    ASSERT_EQ(stat(List().toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits along with set-id
    // and sticky. What remains must be exactly read and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The lock is given back.
    EXPECT_FALSE(QFileInfo::exists(List() + QStringLiteral(".lock")));
}

TEST_F(RecentFilesTest, OtherProgramsEntriesStayAsTheyWere)
{
    QDir().mkpath(m_sData);
    {
        QFile f(List());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOtherProgramsList);
    }
    // Group read is the telling bit: a newly made list is 0600, so a list that was replaced
    // without carrying its modes over would lose it.
    QFile::setPermissions(List(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QDomDocument before;
    ASSERT_TRUE(before.setContent(kOtherProgramsList, true));
    const QDomElement theirs = before.documentElement().firstChildElement(QStringLiteral("bookmark"));
    // The expected text is taken through the same parser and serialiser as the result. Differences
    // in layout that parsing discards therefore do not count, while a lost private group or a
    // changed count would.
    const QString sTheirs = Xml(theirs);

    ASSERT_TRUE(AddToRecentFiles(m_sArchive));
    const auto v = Bookmarks();
    ASSERT_EQ(v.size(), 2u);
    const auto other = v.find(QStringLiteral("/home/someone/Letters/to Anna.odt"));
    ASSERT_NE(other, v.end());
    EXPECT_EQ(Xml(other->second), sTheirs);
    ASSERT_TRUE(v.count(m_sArchive));
    EXPECT_FALSE(Application(v.at(m_sArchive), QStringLiteral("Corvex")).isNull());
    // The list keeps its modes.
    EXPECT_TRUE(QFileInfo(List()).permissions() & QFileDevice::ReadGroup);
}

TEST_F(RecentFilesTest, SameArchiveAgainIsCountedNotAddedTwice)
{
    ASSERT_TRUE(AddToRecentFiles(m_sArchive));
    const QString sAdded = Bookmarks().at(m_sArchive).attribute(QStringLiteral("added"));
    // Relative, as a command line gives it: the same file.
    const QString sSaved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(m_sArchive).path()));
    // The current folder is shared by the whole process, so the result is only stored here and
    // asserted after the folder is restored. An assertion at this point would leave the test with
    // the wrong folder set.
    const bool bAgain = AddToRecentFiles(QStringLiteral("parcel.zip"));
    QDir::setCurrent(sSaved);
    ASSERT_TRUE(bAgain);

    const auto v = Bookmarks();
    ASSERT_EQ(v.size(), 1u);
    const QDomElement bookmark = v.at(m_sArchive);
    EXPECT_EQ(bookmark.attribute(QStringLiteral("added")), sAdded);
    const QDomNodeList vApps = bookmark.elementsByTagNameNS(
        QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks"), QStringLiteral("application"));
    EXPECT_EQ(vApps.count(), 1);
    EXPECT_EQ(Application(bookmark, QStringLiteral("Corvex")).attribute(QStringLiteral("count")), QStringLiteral("2"));
}

TEST_F(RecentFilesTest, NamesAreEscapedAndTypesComeFromTheName)
{
    // The names carry characters that mean something in XML or in a URL: "&" must be escaped in
    // the attribute, while a bare "#" or "?" would start a fragment or a query and cut the path
    // short.
    const struct {
        const char* sName;
        const char* sType;
    } vCases[] = {
        {"two words & more.zip", "application/zip"},
        {"Ärger #1?.zip", "application/zip"},
        {"app.apk", "application/vnd.android.package-archive"},
        {"book.epub", "application/epub+zip"},
    };
    for (const auto& c : vCases) {
        const QString sPath = Archive(QString::fromUtf8(c.sName));
        ASSERT_TRUE(AddToRecentFiles(sPath)) << c.sName;
        const auto v = Bookmarks();
        ASSERT_TRUE(v.count(sPath)) << c.sName;
        EXPECT_EQ(MimeType(v.at(sPath)), QLatin1String(c.sType)) << c.sName;
        const QString sHref = v.at(sPath).attribute(QStringLiteral("href"));
        EXPECT_TRUE(sHref.startsWith(QStringLiteral("file:///"))) << sHref.toStdString();
        EXPECT_FALSE(sHref.contains(QLatin1Char(' ')) || sHref.contains(QLatin1Char('#'))) << sHref.toStdString();
    }
    // All cases go into the same list and nothing is removed between them, so the four names must
    // give four entries.
    EXPECT_EQ(Bookmarks().size(), std::size(vCases));
}

TEST_F(RecentFilesTest, WhereNothingMayBeWrittenNothingIsAndNothingThrows)
{
    // A data folder without write permission (root writes there anyway), and one that is a file.
    if (geteuid() != 0) {
        QDir().mkpath(m_sData);
        // The execute bit stays so that the folder can still be searched; otherwise the check that
        // no list exists would prove nothing.
        ASSERT_TRUE(QFile::setPermissions(m_sData, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(AddToRecentFiles(m_sArchive));
        EXPECT_FALSE(QFileInfo::exists(List()));
        QFile::setPermissions(m_sData, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString sFile = QString::fromStdString((m_scratch / "a file").string());
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The data folder's path now names a regular file, so no list can be made below it. The size
    // of 1 checked afterwards shows that the "x" was neither truncated nor replaced.
    qputenv("XDG_DATA_HOME", sFile.toLocal8Bit());
    EXPECT_FALSE(AddToRecentFiles(m_sArchive));
    EXPECT_TRUE(QFileInfo(sFile).isFile());
    EXPECT_EQ(QFileInfo(sFile).size(), 1);
}

TEST_F(RecentFilesTest, AListThatIsNotOneIsLeftAlone)
{
    QDir().mkpath(m_sData);
    struct Case {
        const char* sName;
        QByteArray sContent; // written as the list (empty: a link to /dev/null)
    } const vCases[] = {
        {"cut off", kOtherProgramsList.left(300)},
        {"not a bookmark list", QByteArrayLiteral("<?xml version=\"1.0\"?><html><body/></html>")},
        {"link to /dev/null", QByteArray()},
    };
    for (const Case& c : vCases) {
        // Removes what the round before left. For a link this deletes the link and not its target,
        // and in the first round there is nothing to delete, so the result is not checked.
        QFile::remove(List());
        if (c.sContent.isEmpty()) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), List()));
        } else {
            QFile f(List());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.sContent);
        }
        EXPECT_FALSE(AddToRecentFiles(m_sArchive)) << c.sName;
        EXPECT_EQ(ListBytes(), c.sContent) << c.sName;
        // Comparing contents alone would not notice a link replaced by an empty file, so the link
        // itself is checked too.
        EXPECT_EQ(QFileInfo(List()).isSymLink(), c.sContent.isEmpty()) << c.sName;
    }
}

TEST_F(RecentFilesTest, AWriterHoldingTheLockIsNotOverrun)
{
    QDir().mkpath(m_sData);
    {
        // The lock is a file beside the list, so a second lock object is refused even within this
        // process. It must have the same name as the one the tested code takes. Leaving the block
        // releases it, and the call after the block can then succeed.
        QLockFile held(List() + QStringLiteral(".lock"));
        ASSERT_TRUE(held.tryLock(0));
        EXPECT_FALSE(AddToRecentFiles(m_sArchive));
        EXPECT_FALSE(QFileInfo::exists(List()));
    }
    EXPECT_TRUE(AddToRecentFiles(m_sArchive));
    EXPECT_EQ(Bookmarks().size(), 1u);
}

} // namespace
