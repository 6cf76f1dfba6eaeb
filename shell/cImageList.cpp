#include "shell/cImageList.h"

#include "common/CorvexError.h"

#include <QCoreApplication>
#include <QPixmap>

namespace {

const QString& Source()
{
    static const QString sSource = ErrorSource(QStringLiteral(".cImageList"));
    return sSource;
}

} // namespace

cListImage::cListImage(int32_t lIndex, QString sKey, StdPicture picture, QIcon icon)
    : m_lIndex(lIndex), m_sKey(std::move(sKey)), m_Picture(std::move(picture)),
      m_Icon(std::move(icon))
{
}

cListImages::cListImages(int32_t lImageWidth, int32_t lImageHeight)
    : m_lImageWidth(lImageWidth), m_lImageHeight(lImageHeight)
{
}

cListImage& cListImages::Add(const QString& sKey, const StdPicture& picture)
{
    const QString sFolded = sKey.toCaseFolded();
    if (!sKey.isEmpty() && m_ByKey.contains(sFolded))
        throw CorvexError(35602, Source(), QCoreApplication::translate("RuntimeErrors", "Key is not unique in collection"));
    const QImage image = picture.Image();
    if (image.isNull())
        throw CorvexError(481, Source(), QCoreApplication::translate("RuntimeErrors", "Invalid picture"));
    // Every picture is drawn at the list's size, whatever size it came in; a picture made for
    // a screen's scale keeps its extra pixels, so it stays sharp there.
    const qreal dScale = image.devicePixelRatio();
    const QSize size = (QSizeF(m_lImageWidth, m_lImageHeight) * dScale).toSize();
    QImage fitted = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(dScale);
    const QIcon icon(QPixmap::fromImage(fitted));
    m_Images.push_back(std::make_unique<cListImage>(Count() + 1, sKey, picture, icon));
    if (!sKey.isEmpty())
        m_ByKey.insert(sFolded, m_Images.back().get());
    return *m_Images.back();
}

cListImage* cListImages::Find(const QString& sKey) noexcept
{
    return sKey.isEmpty() ? nullptr : m_ByKey.value(sKey.toCaseFolded(), nullptr);
}

const cListImage* cListImages::Find(const QString& sKey) const noexcept
{
    return const_cast<cListImages*>(this)->Find(sKey);
}

cListImage& cListImages::Item(const QString& sKey)
{
    if (cListImage* pImage = Find(sKey))
        return *pImage;
    throw CorvexError(35601, Source(), QCoreApplication::translate("RuntimeErrors", "Element not found"));
}

const cListImage& cListImages::Item(const QString& sKey) const
{
    return const_cast<cListImages*>(this)->Item(sKey);
}

cListImage& cListImages::Item(int32_t lIndex)
{
    if (lIndex < 1 || lIndex > Count())
        throw CorvexError(35600, Source(), QCoreApplication::translate("RuntimeErrors", "Index out of bounds"));
    return *m_Images[static_cast<size_t>(lIndex - 1)];
}

void cListImages::Clear() noexcept
{
    m_ByKey.clear();
    m_Images.clear();
}

cImageList::cImageList(int32_t lImageWidth, int32_t lImageHeight)
    : m_lImageWidth(lImageWidth), m_lImageHeight(lImageHeight),
      m_ListImages(lImageWidth, lImageHeight)
{
}

QIcon cImageList::Icon(const QString& sKey) const
{
    const cListImage* pImage = m_ListImages.Find(sKey);
    return pImage ? pImage->Icon() : QIcon();
}
