#pragma once
// Shell information for this desktop: the icon and type name of a file, icon handles, icon
// picture objects and the user's temporary folder, under the names and record layouts the
// program calls them by.
//
// Records are laid out as the 32-bit interface lays them out; handle fields are pointer-sized.
// On a 32-bit build the records have their documented sizes (checked below).
// Texts are 8-bit texts in the locale's encoding (UTF-8 on this desktop).
#include <cstddef>
#include <cstdint>

typedef int32_t BOOL;
typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef int32_t HRESULT;
typedef uintptr_t DWORD_PTR;
typedef char CHAR;
typedef struct HICON__* HICON;
typedef UINT OLE_HANDLE; // handles travel through the picture object as 32-bit words

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif

#ifndef GUID_DEFINED
#define GUID_DEFINED
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
#endif
typedef GUID IID;
typedef const IID& REFIID;

// ---- File information -------------------------------------------------------------------

// What SHGetFileInfoA is asked for. The icon requested is the large one (32 x 32) unless
// SHGFI_SMALLICON (16 x 16) is given.
constexpr UINT SHGFI_LARGEICON = 0x000;
constexpr UINT SHGFI_SMALLICON = 0x001;
constexpr UINT SHGFI_ICON = 0x100;
constexpr UINT SHGFI_TYPENAME = 0x400;

struct SHFILEINFOA {
    HICON hIcon;                 // new icon handle (SHGFI_ICON); the caller destroys it
    int32_t iIcon;               // always 0: there is no system image list here
    DWORD dwAttributes;          // not answered: 0
    CHAR szDisplayName[MAX_PATH]; // not answered: empty
    CHAR szTypeName[80];         // the type's description, zero-terminated (SHGFI_TYPENAME)
};

// ---- Pictures ------------------------------------------------------------------------------

constexpr UINT PICTYPE_ICON = 3;

struct PICTDESC {
    UINT cbSizeofstruct; // sizeof(PICTDESC)
    UINT picType;        // PICTYPE_ICON; no other kind is made here
    union {
        struct {
            HICON hicon;
        } icon;
        // The widest of the other kinds; it only keeps the record at its documented size.
        struct {
            void* hReserved;
            int32_t lReserved1;
            int32_t lReserved2;
        } reserved;
    };
};

// The picture object. Reference counted: the creator holds one reference; the last
// Release frees it, and destroys its icon when it was created owning it.
struct IPicture {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT get_Handle(OLE_HANDLE* pHandle) = 0;
    virtual HRESULT get_Type(SHORT* pType) = 0;

protected:
    ~IPicture() = default;
};

// {7BF80980-BF32-101A-8BBB-00AA00300CAB}
extern const IID IID_IPicture;

static_assert(sizeof(void*) != 4 || sizeof(SHFILEINFOA) == 352, "SHFILEINFOA is 352 bytes");
static_assert(sizeof(void*) != 4 || sizeof(PICTDESC) == 20, "PICTDESC is 20 bytes");

extern "C" {

// Answers the parts of uFlags for the existing file or folder pszPath (links are followed):
// the icon and the type name from the shared MIME database (by name, else by content) and
// the icon theme; a generic icon when the theme has none. Returns non-zero on success; 0
// when the path does not exist, an argument is wrong, or no icon handle could be made.
// psfi must hold cbFileInfo >= sizeof(SHFILEINFOA) bytes; dwFileAttributes is not used.
DWORD_PTR SHGetFileInfoA(const char* pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi,
                         UINT cbFileInfo, UINT uFlags);

// Frees an icon handle. FALSE (last error 1402) for a handle that is not live.
BOOL DestroyIcon(HICON hIcon);

// A new picture object for the icon in pPictDesc, returned through ppvObj as an IPicture*.
// With fOwn the picture destroys the icon when its last reference is released.
// E_POINTER without ppvObj, E_INVALIDARG for a wrong record or a handle that is not live,
// E_NOINTERFACE for an interface other than IID_IPicture; *ppvObj is then null.
HRESULT OleCreatePictureIndirect(PICTDESC* pPictDesc, REFIID riid, BOOL fOwn, void** ppvObj);

// The user's private temporary folder, ending in "/": $XDG_RUNTIME_DIR/corvex, or
// /tmp/corvex-<uid> when the runtime folder is missing or not the user's alone. The folder
// is created with mode 0700 when missing and used only when it is a real folder owned by
// the user with mode 0700. Returns the length written (without the terminator); when the
// buffer is too small, the size needed (with the terminator) and the buffer is untouched;
// 0 on failure with the reason in GetLastError (3: cannot be created, 5: not the user's).
DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer);

// The calling thread's last error code, as the functions above leave it.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

} // extern "C"
