// Picture objects made from icon handles.
#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/ShellInfo.h"

#include <atomic>

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

class IconPicture final : public IPicture {
public:
    IconPicture(HICON hIcon, bool bOwn) : m_hIcon(hIcon), m_bOwn(bOwn) {}

    ULONG AddRef() override { return ++m_lRefs; }

    ULONG Release() override
    {
        const ULONG lLeft = --m_lRefs;
        if (lLeft == 0) {
            if (m_bOwn)
                DestroyIcon(m_hIcon);
            delete this;
        }
        return lLeft;
    }

    HRESULT get_Handle(OLE_HANDLE* pHandle) override
    {
        if (!pHandle)
            return E_POINTER;
        *pHandle = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_hIcon));
        return S_OK;
    }

    HRESULT get_Type(SHORT* pType) override
    {
        if (!pType)
            return E_POINTER;
        *pType = static_cast<SHORT>(PICTYPE_ICON);
        return S_OK;
    }

private:
    ~IconPicture() = default;

    std::atomic<ULONG> m_lRefs{1};
    HICON m_hIcon;
    bool m_bOwn;
};

} // namespace

HRESULT OleCreatePictureIndirect(PICTDESC* pPictDesc, REFIID riid, BOOL fOwn, void** ppvObj)
{
    if (!ppvObj)
        return E_POINTER;
    *ppvObj = nullptr;
    if (!pPictDesc || pPictDesc->cbSizeofstruct != sizeof(PICTDESC)
        || pPictDesc->picType != PICTYPE_ICON || ImageFromIcon(pPictDesc->icon.hicon).isNull())
        return E_INVALIDARG;
    if (!(riid == IID_IPicture))
        return E_NOINTERFACE;
    *ppvObj = static_cast<IPicture*>(new IconPicture(pPictDesc->icon.hicon, fOwn != 0));
    return S_OK;
}
