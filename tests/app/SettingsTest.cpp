// Where the main window reads and writes its options and recent lists: the machine's settings
// as defaults, every value and list the user has over them; the options saved to both roots,
// the recent lists to the user's only; refusals ignored.
#include "AppTestFixture.h"

#include "settings/cMRU.h"
#include "settings/cRegistry.h"

#include <QMessageBox>
#include <sys/stat.h>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Tarnwell\\Corvex");

struct StoredSettings {
    std::optional<int32_t> lUseFolderNames;
    std::optional<int32_t> lOverwritePrompt;
    std::optional<QStringList> vExtractTo;  // unset: no subkey
    std::optional<QStringList> vFileOpen;
};

void Store(HKEY hRoot, const StoredSettings& s)
{
    cRegistry cR;
    cR.SetClassKey(hRoot);
    cR.SetSectionKey(kKey);
    cR.CreateKey();
    cR.SetValueType(REG_DWORD);
    if (s.lUseFolderNames) {
        cR.SetValueKey(QStringLiteral("UseFolderNames"));
        cR.SetValue(*s.lUseFolderNames);
    }
    if (s.lOverwritePrompt) {
        cR.SetValueKey(QStringLiteral("OverwritePrompt"));
        cR.SetValue(*s.lOverwritePrompt);
    }
    const auto storeList = [&](const QString& sSub, const std::optional<QStringList>& vItems) {
        if (!vItems)
            return;
        cMRU list;
        for (auto it = vItems->crbegin(); it != vItems->crend(); ++it)
            list.Add(*it);
        cR.SetSectionKey(kKey + sSub);
        list.Serialise(cR);
    };
    storeList(QStringLiteral("\\ExtractToMRU"), s.vExtractTo);
    storeList(QStringLiteral("\\FileOpenMRU"), s.vFileOpen);
}

QStringList Items(const cMRU& list)
{
    QStringList v;
    for (int32_t i = 1; i <= list.Count(); ++i)
        v << list.Item(i);
    return v;
}

// The value as stored, with its type; -999 for a missing value.
std::pair<int32_t, int32_t> StoredDword(HKEY hRoot, const QString& sName)
{
    cRegistry cR;
    cR.SetClassKey(hRoot);
    cR.SetSectionKey(kKey);
    cR.SetValueKey(sName);
    cR.SetDefault(RegistryValue(int32_t(-999)));
    const RegistryValue v = cR.Value();
    return {v.ToInt32(), cR.ValueType()};
}

QStringList StoredList(HKEY hRoot, const QString& sSub)
{
    cRegistry cR;
    cR.SetClassKey(hRoot);
    cR.SetSectionKey(kKey + sSub);
    if (!cR.KeyExists())
        return {QStringLiteral("<no key>")};
    cMRU list;
    list.DeSerialise(cR);
    return Items(list);
}

class SettingsTest : public AppTest
{
};

// What one root holds before the start; no key at all when unset.
using RootSettings = std::optional<StoredSettings>;

struct LoadCase {
    const char* label;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }
    RootSettings machine, user;
    // What the window starts with, and what the user's hive holds after it closed.
    bool bUseFolderNames, bOverwritePrompt;
    QStringList vExtractTo, vFileOpen;
};

const StoredSettings kMachineFull{1, 1, QStringList{QStringLiteral("/m/out")},
                                  QStringList{QStringLiteral("/m/a.zip"), QStringLiteral("/m/b.zip"),
                                              QStringLiteral("/m/c.zip")}};
const QStringList kMachineArchives{QStringLiteral("/m/a.zip"), QStringLiteral("/m/b.zip"),
                                   QStringLiteral("/m/c.zip")};
const QStringList kUserOut{QStringLiteral("/u/out")};
const QStringList kUserArchives{QStringLiteral("/u/a.zip")};

class SettingsLoadCases : public SettingsTest, public ::testing::WithParamInterface<LoadCase>
{
protected:
    static void ExpectLoaded(frmUnzip& w, const LoadCase& c)
    {
        EXPECT_EQ(w.ArchiveObject().UseFolderNames(), c.bUseFolderNames);
        EXPECT_EQ(w.ArchiveObject().PromptToOverwrite(), c.bOverwritePrompt);
        EXPECT_EQ(Items(w.ExtractToMRU()), c.vExtractTo);
        EXPECT_EQ(Items(w.FileOpenMRU()), c.vFileOpen);
        // The menu shows the list that won, and nothing of one it replaced.
        EXPECT_EQ(w.mnuFile[2]->isVisible(), !c.vFileOpen.isEmpty());
        for (int n = 1; n <= 4; ++n) {
            const QAction* a = w.mnuFile[static_cast<size_t>(n + 2)];
            const bool bShown = n <= c.vFileOpen.size();
            EXPECT_EQ(a->isVisible(), bShown) << "entry " << n;
            if (bShown) {
                EXPECT_EQ(a->text(), QStringLiteral("&%1) %2").arg(n).arg(c.vFileOpen[n - 1]));
            }
        }
    }
};

TEST_P(SettingsLoadCases, TheUsersValuesWinAndWhatTheUserLacksComesFromTheMachine)
{
    const LoadCase c = GetParam();
    if (c.machine)
        Store(HKEY_LOCAL_MACHINE, *c.machine);
    if (c.user)
        Store(HKEY_CURRENT_USER, *c.user);
    {
        SCOPED_TRACE("first start");
        ExpectLoaded(Window(), c);
    }
    // The close saves what the window had into the user's hive; nothing of it is lost, and
    // the next start shows the same.
    frmUnzip& w2 = Restart();
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, QStringLiteral("UseFolderNames")),
              std::make_pair(c.bUseFolderNames ? 1 : 0, 4));
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, QStringLiteral("OverwritePrompt")),
              std::make_pair(c.bOverwritePrompt ? 1 : 0, 4));
    EXPECT_EQ(StoredList(HKEY_CURRENT_USER, QStringLiteral("\\ExtractToMRU")), c.vExtractTo);
    EXPECT_EQ(StoredList(HKEY_CURRENT_USER, QStringLiteral("\\FileOpenMRU")), c.vFileOpen);
    SCOPED_TRACE("after a close");
    ExpectLoaded(w2, c);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsLoadCases, ::testing::Values(
    LoadCase{"Nothing", std::nullopt, std::nullopt, false, false, {}, {}},
    LoadCase{"MachineOnly", kMachineFull, std::nullopt, true, true, {QStringLiteral("/m/out")}, kMachineArchives},
    LoadCase{"UserOnly", std::nullopt, StoredSettings{1, 0, kUserOut, kUserArchives}, true, false, kUserOut, kUserArchives},
    LoadCase{"Both", kMachineFull, StoredSettings{0, 0, kUserOut, kUserArchives}, false, false, kUserOut, kUserArchives},
    // Partial user keys: what the user has still wins over the machine's.
    LoadCase{"UserLacksRecentArchives", kMachineFull, StoredSettings{0, 0, kUserOut, std::nullopt},
             false, false, kUserOut, kMachineArchives},
    LoadCase{"UserLacksTargetFolders", kMachineFull, StoredSettings{0, 0, std::nullopt, kUserArchives},
             false, false, {QStringLiteral("/m/out")}, kUserArchives},
    LoadCase{"UserLacksAnOption", kMachineFull, StoredSettings{std::nullopt, 0, kUserOut, kUserArchives},
             true, false, kUserOut, kUserArchives},
    LoadCase{"UserKeyWithoutSubkeys", std::nullopt, StoredSettings{1, 1, std::nullopt, std::nullopt},
             true, true, {}, {}},
    LoadCase{"UserEmptyListsWin", kMachineFull, StoredSettings{0, 1, QStringList{}, QStringList{}},
             false, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Raw bytes of a hive file and its journal, to look for text that must not be there.
QByteArray HiveBytes(HKEY hRoot)
{
    QByteArray ab;
    const QString sFile = QFile::decodeName(crvxreg::HiveFilePath(hRoot).c_str());
    for (const QString& sPath : {sFile, sFile + QStringLiteral("-journal")}) {
        QFile f(sPath);
        if (f.open(QIODevice::ReadOnly))
            ab += f.readAll();
    }
    return ab;
}

TEST_F(SettingsTest, UnreadableOptionKeepsWhatItHad)
{
    Store(HKEY_LOCAL_MACHINE, {std::nullopt, 1, QStringList{}, QStringList{}});
    cRegistry cR;
    cR.SetClassKey(HKEY_LOCAL_MACHINE);
    cR.SetSectionKey(kKey);
    cR.SetValueType(REG_SZ);
    cR.SetValueKey(QStringLiteral("UseFolderNames"));
    cR.SetValue(QStringLiteral("not a number"));
    frmUnzip& w = Window();
    EXPECT_FALSE(w.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w.ArchiveObject().PromptToOverwrite());
    EXPECT_TRUE(w.LoadSettings(HKEY_LOCAL_MACHINE)); // every key is there
}

TEST_F(SettingsTest, ClosingSavesTheOptionsToBothRootsAndThePathsToTheUsersOnly)
{
    // As an administrator's run does: the machine hive may be written. A list an
    // administrator put there is a default and stays as it is.
    Store(HKEY_LOCAL_MACHINE, {0, 1, QStringList{QStringLiteral("/m/out")}, std::nullopt});
    frmUnzip& w = Window();
    w.ArchiveObject().SetUseFolderNames(true);
    w.ArchiveObject().SetPromptToOverwrite(false);
    testzip::Archive zip;
    zip.Add(testzip::File("a.txt", "a"));
    const QString sArchive = WriteArchive(QStringLiteral("private-archive.zip"), zip);
    const QString sTarget = WorkPath(QStringLiteral("private-target"));
    ASSERT_TRUE(QDir().mkpath(sTarget));
    Open(w, sArchive);
    ASSERT_GT(w.ArchiveObject().FileCount(), 0);
    w.ExtractTo(sTarget);
    ASSERT_TRUE(WaitForCall(w));
    ASSERT_EQ(ReadFile(sTarget + QStringLiteral("/a.txt")), QByteArray("a"));
    w.close();
    crvxreg::ResetHives();

    for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        EXPECT_EQ(StoredDword(hRoot, QStringLiteral("UseFolderNames")), std::make_pair(1, 4));
        EXPECT_EQ(StoredDword(hRoot, QStringLiteral("OverwritePrompt")), std::make_pair(0, 4));
    }
    EXPECT_EQ(StoredList(HKEY_CURRENT_USER, QStringLiteral("\\FileOpenMRU")), QStringList{sArchive});
    EXPECT_EQ(StoredList(HKEY_CURRENT_USER, QStringLiteral("\\ExtractToMRU")),
              (QStringList{sTarget, QStringLiteral("/m/out")}));
    EXPECT_EQ(StoredList(HKEY_LOCAL_MACHINE, QStringLiteral("\\ExtractToMRU")), QStringList{QStringLiteral("/m/out")});
    EXPECT_EQ(StoredList(HKEY_LOCAL_MACHINE, QStringLiteral("\\FileOpenMRU")), QStringList{QStringLiteral("<no key>")});
    // Every user reads the machine hive: neither path may be anywhere in its file.
    const QByteArray abMachine = HiveBytes(HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(abMachine.isEmpty());
    for (const char* sPrivate : {"private-archive", "private-target"})
        EXPECT_FALSE(abMachine.contains(sPrivate)) << sPrivate << " is in the machine hive";
}

TEST_F(SettingsTest, ReadOnlyMachineHiveSavesUnderTheUserOnlyAndSilently)
{
    // Make the machine hive exist with a complete set of settings (as an administrator's run
    // leaves it), then take away its write permission.
    Store(HKEY_LOCAL_MACHINE, {0, 0, QStringList{QStringLiteral("/m/out")}, QStringList{QStringLiteral("/m/a.zip")}});
    const std::string sMachineHive = crvxreg::HiveFilePath(HKEY_LOCAL_MACHINE);
    crvxreg::ResetHives();
    ASSERT_EQ(::chmod(sMachineHive.c_str(), 0444), 0);
    crvxreg::ResetHives();

    frmUnzip& w = Window();
    w.ArchiveObject().SetUseFolderNames(true);
    auto unexpected = guitest::AnswerNextModal([](QWidget* m) { m->close(); }, 500);
    // A box of the close would show inside it.
    w.close();
    EXPECT_FALSE(unexpected->bRan) << unexpected->sText.toStdString();
    EXPECT_FALSE(w.isVisible()); // the close went through
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, QStringLiteral("UseFolderNames")), std::make_pair(1, 4));
    EXPECT_EQ(StoredDword(HKEY_LOCAL_MACHINE, QStringLiteral("UseFolderNames")), std::make_pair(0, 4));
    EXPECT_EQ(StoredList(HKEY_LOCAL_MACHINE, QStringLiteral("\\FileOpenMRU")), QStringList{QStringLiteral("/m/a.zip")});

    // The next start takes the user's settings, not the machine's that were never changed,
    // and so does the one after it.
    frmUnzip& w2 = Restart();
    EXPECT_TRUE(w2.ArchiveObject().UseFolderNames());
    EXPECT_EQ(Items(w2.FileOpenMRU()), QStringList{QStringLiteral("/m/a.zip")});
    w2.ArchiveObject().SetUseFolderNames(false);
    w2.ArchiveObject().SetPromptToOverwrite(true);
    frmUnzip& w3 = Restart();
    EXPECT_FALSE(w3.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w3.ArchiveObject().PromptToOverwrite());
    EXPECT_EQ(StoredDword(HKEY_LOCAL_MACHINE, QStringLiteral("OverwritePrompt")), std::make_pair(0, 4));
    ::chmod(sMachineHive.c_str(), 0644);
}

} // namespace
