// The open and save methods of the common-dialog wrapper, with the dialog answered through
// the dialog functions' test answers: what reaches the dialog, and what comes back.
#include "common/CorvexError.h"
#include "platform/commdlg/CommDlgAnswers.h"
#include "shell/GCommonDialog.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Drives the open, save and file-title methods of GCommonDialog with no user present. A test
// installs an answer function, fills an OpenCall or SaveCall and runs it. The answer made by
// Recording first copies the incoming record into Seen, then may write a choice into it and
// returns the result code. The test then compares Seen for what was sent and the call's own fields
// for what came back, since the wrapper changes those in place. The answer has to be installed
// before Run, and the Seen it refers to must still exist when the dialog is called.
#define ZL(s) QString::fromLatin1(s, sizeof(s) - 1)
// The length comes from sizeof, so NULs inside the literal are kept and only the closing one is
// dropped. This needs a real literal or array, as a pointer would give the size of the pointer.
#define BL(s) QByteArray(s, sizeof(s) - 1)

const QString kZipFilter = QStringLiteral("Zip Files (*.ZIP)|*.ZIP|All Files (*.*)|*.*");

// What the dialog saw, copied out of the record while it was alive.
struct Seen {
    int iCalls = 0;
    // This is a shallow copy, so its string pointers may be stale once the call has returned.
    // Compare numbers and null pointers through it, and read the texts from the byte arrays below.
    OPENFILENAMEA ofn{};
    QByteArray sFilter, sFile, sFileTitle, sInitialDir, sTitle, sDefExt;
};

// Copies a NUL-separated list together with its two closing NULs. For "a\0b\0\0" the scan stops at
// offset 3, where two NULs meet, and 3 + 2 = 5 bytes are returned. The input must contain such a
// pair, or the scan runs past its end.
QByteArray DoubleNulList(const char* p)
{
    const char* q = p;
    while (*q || *(q + 1))
        ++q;
    return QByteArray(p, q - p + 2);
}

// Records the call and answers as the user would: fnFill writes the choice into the record.
commdlg::Answer<OPENFILENAMEA> Recording(Seen& seen, BOOL bResult, DWORD dwError = 0,
                                          std::function<void(OPENFILENAMEA&)> fnFill = {})
{
    return [&seen, bResult, dwError, fnFill](OPENFILENAMEA& ofn, DWORD& dwExtended) {
        ++seen.iCalls;
        // Everything is copied before fnFill runs, so Seen shows what the wrapper sent and not
        // what the simulated user chose.
        seen.ofn = ofn;
        seen.sFilter = DoubleNulList(ofn.lpstrFilter);
        // Taking nMaxFile bytes instead of stopping at the first NUL lets a test check the padding
        // behind the name as well.
        seen.sFile = QByteArray(ofn.lpstrFile, static_cast<qsizetype>(ofn.nMaxFile));
        seen.sFileTitle = QByteArray(ofn.lpstrFileTitle, static_cast<qsizetype>(ofn.nMaxFileTitle));
        seen.sInitialDir = ofn.lpstrInitialDir;
        seen.sTitle = ofn.lpstrTitle;
        seen.sDefExt = ofn.lpstrDefExt;
        // Tests that only cancel pass no fnFill, and calling an empty std::function would throw.
        if (fnFill)
            fnFill(ofn);
        dwExtended = dwError;
        return bResult;
    };
}

// Writes the text and a terminator without knowing the buffer size. With the 260-byte buffers
// checked below, s may hold at most 259 bytes. Bytes behind the terminator keep their old content.
void Put(LPSTR pBuffer, const QByteArray& s)
{
    std::memcpy(pBuffer, s.constData(), static_cast<size_t>(s.size()));
    pBuffer[s.size()] = '\0';
}

// The main window's call, with the inputs a test varies.
struct OpenCall {
    QString Filename;
    QString FileTitle;
    bool FileMustExist = true;
    bool MultiSelect = false;
    bool ReadOnly = false;
    bool HideReadOnly = false;
    QString Filter = kZipFilter;
    int32_t FilterIndex = 1;
    QString InitDir;
    // The record test compares this exact spelling, so both literals have to change together.
    QString DlgTitle = QStringLiteral("Choose Zip FIle to Open");
    QString DefaultExt = QStringLiteral("ZIP");
    int32_t Owner = -1;
    int32_t flags = 0;

    bool Run(GCommonDialog& cd)
    {
        return cd.DlgGetOpenFileName(Filename, FileTitle, FileMustExist, MultiSelect, ReadOnly, HideReadOnly,
                                     Filter, FilterIndex, InitDir, DlgTitle, DefaultExt, Owner, flags, false,
                                     nullptr);
    }
};

// The save counterpart has no read-only, must-exist or multi-select input, and its default
// extension is left unset.
struct SaveCall {
    QString Filename;
    QString FileTitle;
    bool OverwritePrompt = true;
    QString Filter = kZipFilter;
    int32_t FilterIndex = 1;
    QString InitDir;
    QString DlgTitle = QStringLiteral("Save");
    QString DefaultExt;
    int32_t Owner = -1;
    int32_t flags = 0;

    bool Run(GCommonDialog& cd)
    {
        return cd.DlgGetSaveFileName(Filename, FileTitle, OverwritePrompt, Filter, FilterIndex, InitDir, DlgTitle,
                                     DefaultExt, Owner, flags);
    }
};

// GoogleTest builds a new fixture for each test, so iCalls starts at 0 and the wrapper has run no
// dialog before.
class FileDialogTest : public ::testing::Test {
protected:
    commdlg::ScopedAnswers answers;
    GCommonDialog cd;
    Seen seen;
};

struct OpenFlagsCase {
    bool bMustExist, bMulti, bReadOnly, bHideReadOnly;
    int32_t lFlagsIn;
    DWORD dwExpected;
};

class OpenFlagsTest : public FileDialogTest, public ::testing::WithParamInterface<OpenFlagsCase> {};

TEST_P(OpenFlagsTest, FlagsReachingTheDialog)
{
    // Answering 0 acts as a cancel. That is enough here, because the flags are recorded on the way
    // in.
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0));
    OpenCall c;
    c.FileMustExist = GetParam().bMustExist;
    c.MultiSelect = GetParam().bMulti;
    c.ReadOnly = GetParam().bReadOnly;
    c.HideReadOnly = GetParam().bHideReadOnly;
    c.flags = GetParam().lFlagsIn;
    c.Run(cd);
    ASSERT_EQ(seen.iCalls, 1);
    // The whole flag word is compared, so an extra bit fails the test just as a missing one does.
    EXPECT_EQ(seen.ofn.Flags, GetParam().dwExpected);
}

// The first rows switch on one input each, and the row with all four gives their sum: 0x1000 +
// 0x200 + 0x1 + 0x4 = 0x1205. In the last row -1 sets all 32 bits, and removing 0x20 and 0x40
// leaves 0xFFFFFF9F.
INSTANTIATE_TEST_SUITE_P(
    Formula, OpenFlagsTest,
    ::testing::Values(OpenFlagsCase{false, false, false, false, 0, 0},
                      OpenFlagsCase{true, false, false, false, 0, 0x1000},
                      OpenFlagsCase{false, true, false, false, 0, 0x200},
                      OpenFlagsCase{false, false, true, false, 0, 0x1},
                      OpenFlagsCase{false, false, false, true, 0, 0x4},
                      OpenFlagsCase{true, true, true, true, 0, 0x1205},
                      // Hook and template bits never reach the dialog; everything else does.
                      OpenFlagsCase{false, false, false, false, 0x20 | 0x40, 0},
                      OpenFlagsCase{false, false, false, false, 0x80000 | 0x800 | 0x60, 0x80800},
                      OpenFlagsCase{true, false, false, false, -1, 0xFFFFFF9Fu}));

struct SaveFlagsCase {
    bool bOverwritePrompt;
    int32_t lFlagsIn;
    DWORD dwExpected;
};

class SaveFlagsTest : public FileDialogTest, public ::testing::WithParamInterface<SaveFlagsCase> {};

TEST_P(SaveFlagsTest, ReadOnlyBoxAlwaysHidden)
{
    commdlg::SetSaveFileNameAnswer(Recording(seen, 0));
    SaveCall c;
    c.OverwritePrompt = GetParam().bOverwritePrompt;
    c.flags = GetParam().lFlagsIn;
    c.Run(cd);
    ASSERT_EQ(seen.iCalls, 1);
    EXPECT_EQ(seen.ofn.Flags, GetParam().dwExpected);
}

// Bit 0x4 is expected in each row although no input asks for it. In the last row 0x68 loses 0x60
// and keeps 0x8, and adding 0x4 and the overwrite bit 0x2 gives 0xE.
INSTANTIATE_TEST_SUITE_P(Formula, SaveFlagsTest,
                         ::testing::Values(SaveFlagsCase{false, 0, 0x4}, SaveFlagsCase{true, 0, 0x6},
                                           SaveFlagsCase{true, 0x20 | 0x40 | 0x8, 0xE}));

TEST_F(FileDialogTest, RecordCarriesTheConvertedFilterAndPaddedBuffers)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0));
    OpenCall c;
    c.Filename = QStringLiteral("start.zip");
    c.FileTitle = QStringLiteral("t");
    c.FilterIndex = 2;
    c.InitDir = QStringLiteral("/tmp");
    c.Run(cd);
    ASSERT_EQ(seen.iCalls, 1);
    EXPECT_EQ(seen.sFilter, BL("Zip Files (*.ZIP)\0*.ZIP\0All Files (*.*)\0*.*\0\0"));
    EXPECT_EQ(seen.ofn.nFilterIndex, 2u);
    EXPECT_EQ(seen.ofn.nMaxFile, 260u);
    EXPECT_EQ(seen.ofn.nMaxFileTitle, 260u);
    // The name has 9 bytes and 251 NULs follow, which fills the 260 announced in nMaxFile. The
    // title adds up the same way, 1 + 259.
    EXPECT_EQ(seen.sFile, QByteArray("start.zip") + QByteArray(251, '\0'));
    EXPECT_EQ(seen.sFileTitle, QByteArray("t") + QByteArray(259, '\0'));
    EXPECT_EQ(seen.sInitialDir, QByteArray("/tmp"));
    EXPECT_EQ(seen.sTitle, QByteArray("Choose Zip FIle to Open"));
    EXPECT_EQ(seen.sDefExt, QByteArray("ZIP"));
    EXPECT_EQ(seen.ofn.lStructSize, sizeof(OPENFILENAMEA));
    EXPECT_EQ(seen.ofn.hInstance, nullptr);
    EXPECT_EQ(seen.ofn.lpstrCustomFilter, nullptr);
    EXPECT_EQ(seen.ofn.lpfnHook, nullptr);
    EXPECT_EQ(seen.ofn.lCustData, 0);
}

TEST_F(FileDialogTest, OwnerMinusOneMeansNoOwnerOtherValuesPassUnchanged)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0));
    OpenCall c;
    c.Run(cd);
    EXPECT_EQ(seen.ofn.hwndOwner, nullptr);

    QWidget owner;
    // The wrapper takes the owner as a 32-bit number, so the window id is narrowed here and
    // compared as an integer after the call. The first, cancelled run has already cleared the
    // filter in c, which does not matter for the owner.
    c.Owner = static_cast<int32_t>(owner.winId());
    c.Run(cd);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.ofn.hwndOwner), static_cast<uintptr_t>(owner.winId()));
}

TEST_F(FileDialogTest, SuccessWritesTheChoiceBack)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 1, 0, [](OPENFILENAMEA& ofn) {
        Put(ofn.lpstrFile, "/data/notes.txt");
        Put(ofn.lpstrFileTitle, "notes.txt");
        ofn.nFilterIndex = 2;
        // Both bits are added to the flags that came in, so the 0x1000 from FileMustExist is still
        // expected in c.flags afterwards.
        ofn.Flags |= OFN_READONLY | OFN_EXTENSIONDIFFERENT;
    }));
    OpenCall c;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_EQ(c.Filename, QStringLiteral("/data/notes.txt"));
    EXPECT_EQ(c.FileTitle, QStringLiteral("notes.txt"));
    EXPECT_EQ(c.FilterIndex, 2);
    // On return Filter holds just the chosen pair, description and pattern with a NUL between
    // them. Index 2 picks the second pair of kZipFilter.
    EXPECT_EQ(c.Filter, ZL("All Files (*.*)\0*.*"));
    EXPECT_TRUE(c.ReadOnly);
    EXPECT_EQ(c.flags, static_cast<int32_t>(0x1000 | OFN_READONLY | OFN_EXTENSIONDIFFERENT));
    EXPECT_EQ(cd.APIReturn(), 1);
    EXPECT_EQ(cd.ExtendedError(), 0);
}

// The returned bit can switch ReadOnly on, as the success test shows, but its absence does not
// switch it off. A caller cannot tell from ReadOnly alone that the user cleared the box.
TEST_F(FileDialogTest, ReadOnlyIsLeftAsPassedWhenTheDialogClearsIt)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 1, 0, [](OPENFILENAMEA& ofn) {
        Put(ofn.lpstrFile, "/a.zip");
        ofn.Flags &= ~OFN_READONLY;
    }));
    OpenCall c;
    c.ReadOnly = true;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_TRUE(c.ReadOnly);
}

TEST_F(FileDialogTest, MultiSelectGivesTheTextBeforeTheFirstNul)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 1, 0, [](OPENFILENAMEA& ofn) {
        // A multiple choice arrives as the folder followed by the names, each ended by a NUL. Put
        // would add its own terminator, so the bytes are copied directly.
        const QByteArray s = BL("/data\0one.zip\0two.zip\0");
        std::memcpy(ofn.lpstrFile, s.constData(), static_cast<size_t>(s.size()));
    }));
    OpenCall c;
    c.MultiSelect = true;
    ASSERT_TRUE(c.Run(cd));
    EXPECT_EQ(c.Filename, QStringLiteral("/data"));
}

struct FailCase {
    DWORD dwError;
};

class FileFailureTest : public FileDialogTest, public ::testing::WithParamInterface<FailCase> {};

// A cancel (error 0) and a real error leave the same cleared outputs, and ExtendedError tells them
// apart. ReadOnly is the exception among the in-out fields and keeps its value.
TEST_P(FileFailureTest, OpenClearsItsOutputsAndKeepsReadOnly)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0, GetParam().dwError));
    OpenCall c;
    c.Filename = QStringLiteral("x.zip");
    c.FileTitle = QStringLiteral("x");
    c.ReadOnly = true;
    c.flags = 0x80000;
    EXPECT_FALSE(c.Run(cd));
    EXPECT_EQ(c.Filename, QString());
    EXPECT_EQ(c.FileTitle, QString());
    EXPECT_EQ(c.Filter, QString());
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.FilterIndex, -1);
    EXPECT_TRUE(c.ReadOnly);
    EXPECT_EQ(cd.APIReturn(), 0);
    EXPECT_EQ(cd.ExtendedError(), static_cast<int32_t>(GetParam().dwError));
}

TEST_P(FileFailureTest, SaveClearsItsOutputsWithFilterIndexZero)
{
    commdlg::SetSaveFileNameAnswer(Recording(seen, 0, GetParam().dwError));
    SaveCall c;
    c.Filename = QStringLiteral("x.zip");
    c.flags = 2;
    EXPECT_FALSE(c.Run(cd));
    EXPECT_EQ(c.Filename, QString());
    EXPECT_EQ(c.FileTitle, QString());
    EXPECT_EQ(c.Filter, QString());
    EXPECT_EQ(c.flags, 0);
    // Save leaves 0 where open leaves -1, so code that handles both has to accept either as "no
    // filter chosen".
    EXPECT_EQ(c.FilterIndex, 0);
    EXPECT_EQ(cd.ExtendedError(), static_cast<int32_t>(GetParam().dwError));
}

INSTANTIATE_TEST_SUITE_P(CancelOrError, FileFailureTest,
                         ::testing::Values(FailCase{0}, FailCase{FNERR_BUFFERTOOSMALL}, FailCase{CDERR_DIALOGFAILURE}));

TEST_F(FileDialogTest, EachDialogStartsWithClearedResults)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0, FNERR_INVALIDFILENAME));
    OpenCall c;
    c.Run(cd);
    // Stops the test unless the first call really left an error behind, since otherwise there
    // would be nothing for the second call to clear.
    ASSERT_EQ(cd.ExtendedError(), static_cast<int32_t>(FNERR_INVALIDFILENAME));
    commdlg::SetSaveFileNameAnswer(Recording(seen, 1, 0, [](OPENFILENAMEA& ofn) { Put(ofn.lpstrFile, "/b"); }));
    SaveCall s;
    ASSERT_TRUE(s.Run(cd));
    EXPECT_EQ(cd.ExtendedError(), 0);
    EXPECT_EQ(cd.APIReturn(), 1);
}

// The first three fields are text lengths, from which the test builds strings of one repeated
// letter.
struct BadArgumentCase {
    qsizetype lFilename, lFileTitle, lFilter;
    int32_t lError; // 0: accepted
};

class BadArgumentTest : public FileDialogTest, public ::testing::WithParamInterface<BadArgumentCase> {};

TEST_P(BadArgumentTest, RaisedBeforeAnyDialog)
{
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0));
    commdlg::SetSaveFileNameAnswer(Recording(seen, 0));
    const BadArgumentCase& p = GetParam();
    // Handles both outcomes: a call that returns must have been expected to and must have reached
    // the dialog once, while one that throws must carry the expected number and leave the count
    // alone. The count is taken anew because open and save share one Seen.
    const auto check = [&](auto&& call) {
        const int iCallsBefore = seen.iCalls;
        try {
            call.Run(cd);
            EXPECT_EQ(p.lError, 0);
            EXPECT_EQ(seen.iCalls, iCallsBefore + 1);
        } catch (const CorvexError& e) {
            EXPECT_EQ(e.Number(), p.lError);
            EXPECT_EQ(seen.iCalls, iCallsBefore);
        }
    };
    OpenCall o;
    o.Filename = QString(p.lFilename, QLatin1Char('f'));
    o.FileTitle = QString(p.lFileTitle, QLatin1Char('t'));
    o.Filter = QString(p.lFilter, QLatin1Char('x'));
    check(o);
    SaveCall s;
    s.Filename = o.Filename;
    s.FileTitle = o.FileTitle;
    s.Filter = o.Filter;
    check(s);
}

// A name or title of 260 characters is accepted and 261 raises error 5. The filter may have 32767,
// and 32768 raises error 6.
INSTANTIATE_TEST_SUITE_P(Limits, BadArgumentTest,
                         ::testing::Values(BadArgumentCase{260, 260, 32767, 0}, BadArgumentCase{261, 0, 10, 5},
                                           BadArgumentCase{0, 261, 10, 5}, BadArgumentCase{0, 0, 32768, 6},
                                           // The filter is checked first.
                                           BadArgumentCase{261, 0, 32768, 6}));

TEST_F(FileDialogTest, EventSinkIsClearedByEveryFileDialog)
{
    // All events raise the same counter, so a stray call to any of them would show in the final
    // count.
    struct Sink : GCommonDialogEvents {
        int iCalls = 0;
        QVariant InitDialog(intptr_t) override { return ++iCalls; }
        QVariant FileChange(intptr_t) override { return ++iCalls; }
        QVariant FolderChange(intptr_t) override { return ++iCalls; }
        QVariant TypeChange(intptr_t) override { return ++iCalls; }
        bool ConfirmOK() override { return ++iCalls, true; }
        void DialogClose() override { ++iCalls; }
    } sink;
    commdlg::SetOpenFileNameAnswer(Recording(seen, 0));
    cd.SetEventSink(&sink);
    // Proves that the sink is connected before the dialog runs. Without this step the empty result
    // after it would prove nothing.
    ASSERT_TRUE(cd.DialogHook(0, static_cast<int32_t>(WM_INITDIALOG), 0, 0).isValid());
    OpenCall c;
    c.Run(cd);
    EXPECT_FALSE(cd.DialogHook(0, static_cast<int32_t>(WM_INITDIALOG), 0, 0).isValid());
    EXPECT_EQ(sink.iCalls, 1);
}

struct TitleCase {
    QString sPath;
    QString sExpected;
};

class FileTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(FileTitleTest, NamePartOrEmpty)
{
    GCommonDialog cd;
    EXPECT_EQ(cd.DlgGetFileTitle(GetParam().sPath), GetParam().sExpected);
}

// Slash, backslash and colon each end the path part. A path that ends in a separator or whose name
// holds a wildcard gives an empty title instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileTitleTest,
    ::testing::Values(TitleCase{QStringLiteral("/home/u/archive.zip"), QStringLiteral("archive.zip")},
                      TitleCase{QStringLiteral("C:\\Data\\Read Me.txt"), QStringLiteral("Read Me.txt")},
                      TitleCase{QStringLiteral("D:name"), QStringLiteral("name")},
                      TitleCase{QStringLiteral("plain"), QStringLiteral("plain")},
                      TitleCase{QStringLiteral("/home/u/"), QString()},
                      TitleCase{QStringLiteral("/home/u/*.zip"), QString()},
                      TitleCase{QString(), QString()},
                      // 259 bytes and the terminator fit into 260; 260 do not.
                      TitleCase{QStringLiteral("/x/") + QString(259, QLatin1Char('n')), QString(259, QLatin1Char('n'))},
                      TitleCase{QStringLiteral("/x/") + QString(260, QLatin1Char('n')), QString()}));

} // namespace
