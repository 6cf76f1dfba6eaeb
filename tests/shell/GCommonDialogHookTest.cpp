// The hook dispatcher: messages of a dialog reach the event sink, the file-OK answer reaches
// the dialog's message result.
#include "platform/commdlg/CommDlg.h"
#include "shell/GCommonDialog.h"

#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Return;
using ::testing::StrictMock;

namespace {

// Feeds window messages straight into DialogHook and checks which sink method each one reaches and
// what the hook returns. Notifications travel as a WM_NOTIFY whose last argument is the address of
// an NMHDR, and its code selects the event. A sink has to be set first, as without one the hook
// returns an empty value.
class MockSink : public GCommonDialogEvents
{
public:
    MOCK_METHOD(QVariant, InitDialog, (intptr_t), (override));
    MOCK_METHOD(QVariant, FileChange, (intptr_t), (override));
    MOCK_METHOD(QVariant, FolderChange, (intptr_t), (override));
    MOCK_METHOD(QVariant, TypeChange, (intptr_t), (override));
    MOCK_METHOD(bool, ConfirmOK, (), (override));
    MOCK_METHOD(void, DialogClose, (), (override));
};

// Returns the address of the caller's header as a message parameter, so the header must live until
// the hook returns. One header can serve several messages, because only its code is rewritten.
intptr_t Notify(NMHDR& hdr, UINT code)
{
    hdr.code = code;
    return reinterpret_cast<intptr_t>(&hdr);
}

TEST(DialogHook, WithoutASinkEveryMessageGivesEmpty)
{
    GCommonDialog cd;
    NMHDR hdr{};
    for (const UINT code : {CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_FILEOK, CDN_TYPECHANGE})
        EXPECT_FALSE(cd.DialogHook(1, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, code)).isValid());
    for (const UINT msg : {WM_INITDIALOG, WM_NCDESTROY, 0x0010u})
        EXPECT_FALSE(cd.DialogHook(1, static_cast<int32_t>(msg), 0, 0).isValid());
}

TEST(DialogHook, MessagesReachTheSinkWithTheDialogHandle)
{
    GCommonDialog cd;
    StrictMock<MockSink> sink;
    cd.SetEventSink(&sink);
    NMHDR hdr{};
    // Each event returns a different number, so a message routed to the wrong method would show up
    // in the result as well.
    EXPECT_CALL(sink, InitDialog(7)).WillOnce(Return(QVariant(11)));
    EXPECT_CALL(sink, FileChange(7)).WillOnce(Return(QVariant(12)));
    EXPECT_CALL(sink, FolderChange(7)).WillOnce(Return(QVariant(13)));
    EXPECT_CALL(sink, TypeChange(7)).WillOnce(Return(QVariant(14)));
    EXPECT_CALL(sink, DialogClose());
    EXPECT_EQ(cd.DialogHook(7, static_cast<int32_t>(WM_INITDIALOG), 0, 0), QVariant(11));
    EXPECT_EQ(cd.DialogHook(7, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, CDN_SELCHANGE)), QVariant(12));
    EXPECT_EQ(cd.DialogHook(7, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, CDN_FOLDERCHANGE)), QVariant(13));
    EXPECT_EQ(cd.DialogHook(7, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, CDN_TYPECHANGE)), QVariant(14));
    // DialogClose returns nothing, so the hook's result stays empty here although the sink was
    // called.
    EXPECT_FALSE(cd.DialogHook(7, static_cast<int32_t>(WM_NCDESTROY), 0, 0).isValid());
    // Other notifications and messages go nowhere (the strict mock would complain).
    EXPECT_FALSE(cd.DialogHook(7, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, static_cast<UINT>(-601))).isValid());
    EXPECT_FALSE(cd.DialogHook(7, 0x0111, 0, 0).isValid());
}

TEST(DialogHook, FileOkAnswerBecomesTheDialogsMessageResult)
{
    // A real window is needed because the answer is stored on the window and read back from it.
    QWidget dialog;
    const intptr_t hDlg = static_cast<intptr_t>(dialog.winId());
    GCommonDialog cd;
    StrictMock<MockSink> sink;
    cd.SetEventSink(&sink);
    NMHDR hdr{};

    // A refusal stores 1 and returns 1, while an acceptance stores 0 and returns empty. Refusing
    // first shows that the later 0 replaces the old 1.
    EXPECT_CALL(sink, ConfirmOK()).WillOnce(Return(false)).WillOnce(Return(true));
    EXPECT_EQ(cd.DialogHook(hDlg, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, CDN_FILEOK)), QVariant(int32_t(1)));
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(hDlg), DWL_MSGRESULT), 1);
    EXPECT_FALSE(cd.DialogHook(hDlg, static_cast<int32_t>(WM_NOTIFY), 0, Notify(hdr, CDN_FILEOK)).isValid());
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(hDlg), DWL_MSGRESULT), 0);
}

} // namespace
