// Where the main window reads and writes its options and recent lists: the user's settings
// first, the machine's only when the user's are incomplete; saving to both, ignoring refusals.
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

TEST_F(SettingsTest, CompleteUserSettingsWinAndTheMachineOnesAreNotRead)
{
    Store(HKEY_LOCAL_MACHINE, {1, 0, QStringList{QStringLiteral("/m/out")}, QStringList{QStringLiteral("/m/a.zip")}});
    Store(HKEY_CURRENT_USER, {0, 1, QStringList{QStringLiteral("/u/out")}, QStringList{QStringLiteral("/u/a.zip")}});
    frmUnzip& w = Window();
    EXPECT_FALSE(w.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w.ArchiveObject().PromptToOverwrite());
    EXPECT_EQ(Items(w.ExtractToMRU()), QStringList{QStringLiteral("/u/out")});
    EXPECT_EQ(Items(w.FileOpenMRU()), QStringList{QStringLiteral("/u/a.zip")});
    EXPECT_TRUE(w.mnuFile[2]->isVisible());
    EXPECT_EQ(w.mnuFile[3]->text(), QStringLiteral("&1) /u/a.zip"));
    EXPECT_FALSE(w.mnuFile[3]->isChecked());
    EXPECT_FALSE(w.mnuFile[4]->isVisible());
}

TEST_F(SettingsTest, IncompleteUserSettingsAreCompletedFromTheMachine)
{
    // The user lacks the recent archives; the machine lacks them too, so the load from the
    // machine stops after its target folders.
    Store(HKEY_CURRENT_USER, {1, 1, QStringList{QStringLiteral("/u/out")}, std::nullopt});
    Store(HKEY_LOCAL_MACHINE, {0, 1, QStringList{QStringLiteral("/m/out"), QStringLiteral("/m/two")}, std::nullopt});
    frmUnzip& w = Window();
    EXPECT_FALSE(w.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w.ArchiveObject().PromptToOverwrite());
    EXPECT_EQ(Items(w.ExtractToMRU()), (QStringList{QStringLiteral("/m/out"), QStringLiteral("/m/two")}));
    EXPECT_EQ(w.FileOpenMRU().Count(), 0);
    EXPECT_FALSE(w.mnuFile[2]->isVisible());
}

TEST_F(SettingsTest, MachineOptionsStayWhenTheUserHasNoKey)
{
    Store(HKEY_LOCAL_MACHINE, {1, 1, std::nullopt, std::nullopt});
    frmUnzip& w = Window();
    EXPECT_TRUE(w.ArchiveObject().UseFolderNames());
    EXPECT_TRUE(w.ArchiveObject().PromptToOverwrite());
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

TEST_F(SettingsTest, ClosingSavesBothRootsAsDoubleWordsOneOrZero)
{
    frmUnzip& w = Window();
    w.ArchiveObject().SetUseFolderNames(true);
    w.ArchiveObject().SetPromptToOverwrite(false);
    testzip::Archive zip;
    zip.Add(testzip::File("a.txt", "a"));
    const QString sArchive = WriteArchive(QStringLiteral("a.zip"), zip);
    Open(w, sArchive);
    w.close();
    for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        EXPECT_EQ(StoredDword(hRoot, QStringLiteral("UseFolderNames")), std::make_pair(1, 4));
        EXPECT_EQ(StoredDword(hRoot, QStringLiteral("OverwritePrompt")), std::make_pair(0, 4));
        EXPECT_EQ(StoredList(hRoot, QStringLiteral("\\FileOpenMRU")), QStringList{sArchive});
        EXPECT_EQ(StoredList(hRoot, QStringLiteral("\\ExtractToMRU")), QStringList{});
    }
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
    w.close();
    QTest::qWait(600);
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
