#pragma once
// An image list: pictures of one size (16 x 16 unless told otherwise) addressed by key, each
// with a tag, that a list view draws its item icons from (Icon(sKey)).
//
//   cImageList ilsIcons16;
//   ilsIcons16.ListImages().Add("DEFAULT", StdPicture::FromImage(image));
//   ilsIcons16.ListImages().Item(".TXT").SetTag(...);   // CorvexError 35601 when missing
//   item->setIcon(0, ilsIcons16.Icon(sKey));
//
// Keys compare without regard to case and must be unique; an empty key adds an entry that
// can be reached by index only. Entries keep their place (1-based Index) until Clear.
// Adding pictures needs the QGuiApplication (they become QPixmaps for drawing).
#include "shell/StdPicture.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class cListImage
{
public:
    cListImage(int32_t lIndex, QString sKey, StdPicture picture, QIcon icon);

    int32_t Index() const noexcept { return m_lIndex; }
    const QString& Key() const noexcept { return m_sKey; }
    const StdPicture& Picture() const noexcept { return m_Picture; }
    const QVariant& Tag() const noexcept { return m_vTag; }
    void SetTag(const QVariant& vTag) { m_vTag = vTag; }
    // The picture at the list's image size, for drawing.
    const QIcon& Icon() const noexcept { return m_Icon; }

private:
    int32_t m_lIndex;
    QString m_sKey;
    StdPicture m_Picture;
    QIcon m_Icon;
    QVariant m_vTag;
};

class cListImages
{
public:
    cListImages(int32_t lImageWidth, int32_t lImageHeight);
    cListImages(const cListImages&) = delete;
    cListImages& operator=(const cListImages&) = delete;

    // Appends an entry. CorvexError 35602 for a key already present, 481 for no picture.
    cListImage& Add(const QString& sKey, const StdPicture& picture);
    // CorvexError 35601 when no entry has the key.
    cListImage& Item(const QString& sKey);
    const cListImage& Item(const QString& sKey) const;
    // lIndex from 1 to Count(); CorvexError 35600 otherwise.
    cListImage& Item(int32_t lIndex);
    // The entry with the key, or null.
    cListImage* Find(const QString& sKey) noexcept;
    const cListImage* Find(const QString& sKey) const noexcept;
    int32_t Count() const noexcept { return static_cast<int32_t>(m_Images.size()); }
    void Clear() noexcept;

private:
    int32_t m_lImageWidth;
    int32_t m_lImageHeight;
    std::vector<std::unique_ptr<cListImage>> m_Images;
    QHash<QString, cListImage*> m_ByKey; // case-folded key
};

class cImageList
{
public:
    explicit cImageList(int32_t lImageWidth = 16, int32_t lImageHeight = 16);
    cImageList(const cImageList&) = delete;
    cImageList& operator=(const cImageList&) = delete;

    int32_t ImageWidth() const noexcept { return m_lImageWidth; }
    int32_t ImageHeight() const noexcept { return m_lImageHeight; }
    cListImages& ListImages() noexcept { return m_ListImages; }
    const cListImages& ListImages() const noexcept { return m_ListImages; }
    // The picture under sKey for a view; a null icon when there is no such entry.
    QIcon Icon(const QString& sKey) const;

private:
    int32_t m_lImageWidth;
    int32_t m_lImageHeight;
    cListImages m_ListImages;
};
