#include "shell/StdPicture.h"

#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/ShellInfo.h"

#include <utility>

StdPicture::StdPicture(const StdPicture& other) noexcept : m_pPicture(other.m_pPicture)
{
    if (m_pPicture)
        m_pPicture->AddRef();
}

StdPicture::StdPicture(StdPicture&& other) noexcept
    : m_pPicture(std::exchange(other.m_pPicture, nullptr))
{
}

StdPicture& StdPicture::operator=(StdPicture other) noexcept
{
    std::swap(m_pPicture, other.m_pPicture);
    return *this;
}

StdPicture::~StdPicture()
{
    if (m_pPicture)
        m_pPicture->Release();
}

HICON StdPicture::Handle() const
{
    OLE_HANDLE hHandle = 0;
    if (!m_pPicture || m_pPicture->get_Handle(&hHandle) != S_OK)
        return nullptr;
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(hHandle));
}

QImage StdPicture::Image() const
{
    const HICON hIcon = Handle();
    return hIcon ? ImageFromIcon(hIcon) : QImage();
}

StdPicture StdPicture::FromIcon(HICON hIcon)
{
    if (!hIcon)
        return StdPicture();
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof(PICTDESC);
    desc.picType = PICTYPE_ICON;
    desc.icon.hicon = hIcon;
    void* pPicture = nullptr;
    // The picture owns the icon from here on; the result code says no more than the
    // pointer does.
    OleCreatePictureIndirect(&desc, IID_IPicture, 1, &pPicture);
    if (!pPicture)
        DestroyIcon(hIcon);
    return StdPicture(static_cast<IPicture*>(pPicture));
}

StdPicture StdPicture::FromImage(const QImage& image)
{
    return FromIcon(CreateIconFromImage(image));
}
