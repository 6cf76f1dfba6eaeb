#pragma once
// A reference to a picture object: holds one reference and releases it on destruction, so a
// picture (and the icon it owns) lives exactly as long as someone holds it.
#include <QImage>

struct IPicture;
typedef struct HICON__* HICON;

class StdPicture
{
public:
    StdPicture() = default; // no picture
    // Takes over the reference the caller holds on pPicture (may be null).
    explicit StdPicture(IPicture* pPicture) noexcept : m_pPicture(pPicture) {}
    StdPicture(const StdPicture& other) noexcept;
    StdPicture(StdPicture&& other) noexcept;
    StdPicture& operator=(StdPicture other) noexcept;
    ~StdPicture();

    bool IsNothing() const noexcept { return m_pPicture == nullptr; }
    IPicture* get() const noexcept { return m_pPicture; }
    HICON Handle() const;
    // The picture's pixels; a null image when there is no picture.
    QImage Image() const;

    // A picture that owns hIcon. Without a picture (zero or dead handle) the handle is
    // destroyed here, so it is released on every path.
    static StdPicture FromIcon(HICON hIcon);
    // A picture of a copy of image, e.g. for a list's fallback image.
    static StdPicture FromImage(const QImage& image);

private:
    IPicture* m_pPicture = nullptr;
};
