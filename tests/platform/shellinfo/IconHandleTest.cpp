#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/ShellInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QImage RedSquare(int lSize)
{
    QImage image(lSize, lSize, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(IconHandles, LiveUntilDestroyedOnce)
{
    EXPECT_EQ(CreateIconFromImage(QImage()), nullptr);
    const HICON hIcon = CreateIconFromImage(RedSquare(16));
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(ImageFromIcon(hIcon), RedSquare(16));
    EXPECT_EQ(DestroyIcon(hIcon), 1);
    EXPECT_TRUE(ImageFromIcon(hIcon).isNull());
    SetLastError(0);
    EXPECT_EQ(DestroyIcon(hIcon), 0);
    EXPECT_EQ(GetLastError(), 1402u);
    EXPECT_EQ(DestroyIcon(nullptr), 0);
}

TEST(IconHandles, QuotaStopsALeakAndFreesAgain)
{
    std::vector<HICON> icons;
    HICON hIcon;
    while ((hIcon = CreateIconFromImage(RedSquare(1))) != nullptr
           && icons.size() <= static_cast<size_t>(kMaxIconHandles))
        icons.push_back(hIcon);
    EXPECT_EQ(hIcon, nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_LE(icons.size(), static_cast<size_t>(kMaxIconHandles));
    for (HICON h : icons)
        EXPECT_EQ(DestroyIcon(h), 1);
    hIcon = CreateIconFromImage(RedSquare(1));
    EXPECT_NE(hIcon, nullptr);
    DestroyIcon(hIcon);
}

PICTDESC IconDesc(HICON hIcon)
{
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_ICON;
    desc.icon.hicon = hIcon;
    return desc;
}

IPicture* NewPicture(HICON hIcon, BOOL fOwn)
{
    PICTDESC desc = IconDesc(hIcon);
    void* pv = nullptr;
    EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, fOwn, &pv), S_OK);
    return static_cast<IPicture*>(pv);
}

TEST(Picture, AnswersItsIcon)
{
    const HICON hIcon = CreateIconFromImage(RedSquare(16));
    IPicture* pPicture = NewPicture(hIcon, 1);
    ASSERT_NE(pPicture, nullptr);
    OLE_HANDLE hHandle = 0;
    SHORT nType = 0;
    EXPECT_EQ(pPicture->get_Handle(&hHandle), S_OK);
    EXPECT_EQ(reinterpret_cast<HICON>(static_cast<uintptr_t>(hHandle)), hIcon);
    EXPECT_EQ(pPicture->get_Type(&nType), S_OK);
    EXPECT_EQ(nType, 3);
    EXPECT_EQ(pPicture->get_Handle(nullptr), E_POINTER);
    pPicture->Release();
}

class PictureOwnership : public ::testing::TestWithParam<bool> {};

TEST_P(PictureOwnership, TheLastReleaseDestroysAnOwnedIconOnly)
{
    const bool bOwn = GetParam();
    const HICON hIcon = CreateIconFromImage(RedSquare(16));
    IPicture* pPicture = NewPicture(hIcon, bOwn ? 1 : 0);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->AddRef(), 2u);
    EXPECT_EQ(pPicture->Release(), 1u);
    EXPECT_FALSE(ImageFromIcon(hIcon).isNull()) << "alive while referenced";
    EXPECT_EQ(pPicture->Release(), 0u);
    EXPECT_EQ(ImageFromIcon(hIcon).isNull(), bOwn);
    if (!bOwn) {
        EXPECT_EQ(DestroyIcon(hIcon), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Own, PictureOwnership, ::testing::Bool());

struct BadPictureCase {
    const char* sName;
    UINT cbSize;
    UINT picType;
    bool bDeadHandle;
    bool bOtherInterface;
    HRESULT hrExpected;
};

std::ostream& operator<<(std::ostream& os, const BadPictureCase& c) { return os << c.sName; }

class PictureRefusals : public ::testing::TestWithParam<BadPictureCase> {};

TEST_P(PictureRefusals, GiveNoPictureAndLeaveTheIconToTheCaller)
{
    const BadPictureCase c = GetParam();
    const HICON hIcon = CreateIconFromImage(RedSquare(16));
    PICTDESC desc = IconDesc(hIcon);
    desc.cbSizeofstruct = c.cbSize;
    desc.picType = c.picType;
    if (c.bDeadHandle)
        desc.icon.hicon = reinterpret_cast<HICON>(uintptr_t{0xFFFFFFF0u});
    const IID other = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    void* pv = &desc; // must be cleared
    EXPECT_EQ(OleCreatePictureIndirect(&desc, c.bOtherInterface ? other : IID_IPicture, 1, &pv),
              c.hrExpected);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(DestroyIcon(hIcon), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PictureRefusals, ::testing::Values(
    BadPictureCase{"WrongSize", 12, PICTYPE_ICON, false, false, E_INVALIDARG},
    BadPictureCase{"Bitmap", sizeof(PICTDESC), 1, false, false, E_INVALIDARG},
    BadPictureCase{"DeadHandle", sizeof(PICTDESC), PICTYPE_ICON, true, false, E_INVALIDARG},
    BadPictureCase{"OtherInterface", sizeof(PICTDESC), PICTYPE_ICON, false, true, E_NOINTERFACE}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(Picture, NeedsSomewhereToPutIt)
{
    const HICON hIcon = CreateIconFromImage(RedSquare(16));
    PICTDESC desc = IconDesc(hIcon);
    EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, 1, nullptr), E_POINTER);
    EXPECT_EQ(DestroyIcon(hIcon), 1);
}

} // namespace
