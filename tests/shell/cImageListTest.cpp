#include "shell/cImageList.h"

#include "FileIconsTestSupport.h"
#include "common/CorvexError.h"
#include "platform/shellinfo/ShellInfo.h"

#include <gtest/gtest.h>

namespace {

using fileicons_test::SolidImage;

int32_t ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CorvexError& e) {
        return e.Number();
    }
    return 0;
}

TEST(cImageList, KeyedEntriesWithTags)
{
    cImageList ils;
    cListImages& images = ils.ListImages();
    cListImage& first = images.Add(QStringLiteral("DEFAULT"), StdPicture::FromImage(SolidImage(16, Qt::gray)));
    images.Add(QStringLiteral(".TXT"), StdPicture::FromImage(SolidImage(16, Qt::blue)));
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(first.Index(), 1);
    EXPECT_EQ(images.Item(QStringLiteral(".txt")).Key(), QStringLiteral(".TXT")) << "keys ignore case";
    EXPECT_EQ(&images.Item(2), &images.Item(QStringLiteral(".TXT")));
    images.Item(QStringLiteral(".TXT")).SetTag(QStringLiteral("plain text document"));
    EXPECT_EQ(images.Find(QStringLiteral(".TXT"))->Tag().toString(), QStringLiteral("plain text document"));
    EXPECT_EQ(images.Find(QStringLiteral(".ZIP")), nullptr);
    EXPECT_TRUE(ils.Icon(QStringLiteral(".ZIP")).isNull());
    EXPECT_EQ(ils.Icon(QStringLiteral(".TXT")).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

TEST(cImageList, RefusesWhatItCannotHold)
{
    cImageList ils;
    cListImages& images = ils.ListImages();
    images.Add(QStringLiteral("DEFAULT"), StdPicture::FromImage(SolidImage(16, Qt::gray)));
    EXPECT_EQ(ErrorOf([&] { images.Item(QStringLiteral(".ZIP")); }), 35601);
    EXPECT_EQ(ErrorOf([&] { images.Item(QString()); }), 35601);
    EXPECT_EQ(ErrorOf([&] { images.Item(0); }), 35600);
    EXPECT_EQ(ErrorOf([&] { images.Item(2); }), 35600);
    EXPECT_EQ(ErrorOf([&] { images.Add(QStringLiteral("default"), StdPicture::FromImage(SolidImage(16, Qt::red))); }), 35602);
    EXPECT_EQ(ErrorOf([&] { images.Add(QStringLiteral(".TXT"), StdPicture()); }), 481);
    EXPECT_EQ(images.Count(), 1) << "a refused entry is not added";
}

TEST(cImageList, DrawsEveryPictureAtItsSize)
{
    cImageList ils;
    ils.ListImages().Add(QStringLiteral("BIG"), StdPicture::FromImage(SolidImage(32, Qt::green)));
    const QList<QSize> sizes = ils.Icon(QStringLiteral("BIG")).availableSizes();
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes.front(), QSize(16, 16));
    EXPECT_EQ(ils.ListImages().Item(QStringLiteral("BIG")).Picture().Image().size(), QSize(32, 32))
        << "the picture itself is kept as it came";
}

TEST(cImageList, ClearReleasesThePicturesIcons)
{
    cImageList ils;
    ils.ListImages().Add(QStringLiteral("A"), StdPicture::FromImage(SolidImage(16, Qt::red)));
    const HICON hIcon = ils.ListImages().Item(QStringLiteral("A")).Picture().Handle();
    ASSERT_NE(hIcon, nullptr);
    ils.ListImages().Clear();
    EXPECT_EQ(ils.ListImages().Count(), 0);
    EXPECT_EQ(DestroyIcon(hIcon), 0) << "already destroyed with its picture";
    ils.ListImages().Add(QStringLiteral("A"), StdPicture::FromImage(SolidImage(16, Qt::red)));
    EXPECT_EQ(ils.ListImages().Item(QStringLiteral("A")).Index(), 1) << "starts over";
}

TEST(StdPicture, CopiesShareOnePictureUntilTheLastGoes)
{
    HICON hIcon = nullptr;
    {
        StdPicture a = StdPicture::FromImage(SolidImage(16, Qt::red));
        hIcon = a.Handle();
        StdPicture b = a;
        StdPicture c = std::move(a);
        EXPECT_TRUE(a.IsNothing());
        EXPECT_EQ(b.get(), c.get());
        c = StdPicture();
        EXPECT_FALSE(b.Image().isNull()) << "b still holds it";
    }
    EXPECT_EQ(DestroyIcon(hIcon), 0) << "destroyed with the last reference";
}

TEST(StdPicture, NoPictureWithoutALiveIcon)
{
    EXPECT_TRUE(StdPicture::FromIcon(nullptr).IsNothing());
    const HICON hDead = reinterpret_cast<HICON>(uintptr_t{0xFFFFFFF0u});
    EXPECT_TRUE(StdPicture::FromIcon(hDead).IsNothing());
    EXPECT_TRUE(StdPicture::FromImage(QImage()).IsNothing());
}

} // namespace
