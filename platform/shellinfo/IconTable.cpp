// The icon handle table: a handle is a non-zero number naming one image in the table.
#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/LastErrorCodes.h"

#include <mutex>
#include <unordered_map>

namespace {

struct IconTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, QImage> icons;
    uintptr_t lNext = 1;
};

IconTable& Table()
{
    static IconTable table;
    return table;
}

} // namespace

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull()) {
        SetLastError(shellinfo::kErrorInvalidParameter);
        return nullptr;
    }
    IconTable& table = Table();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.icons.size() >= static_cast<size_t>(kMaxIconHandles)) {
        SetLastError(shellinfo::kErrorNotEnoughMemory);
        return nullptr;
    }
    // Handles are not reused soon, so a stale handle does not name someone else's icon;
    // they stay within 32 bits so that they survive the picture object's OLE_HANDLE.
    uintptr_t lHandle;
    do {
        lHandle = table.lNext;
        table.lNext = table.lNext >= 0xFFFFFFFFu ? 1 : table.lNext + 1;
    } while (table.icons.count(lHandle) != 0);
    table.icons.emplace(lHandle, image);
    return reinterpret_cast<HICON>(lHandle);
}

QImage ImageFromIcon(HICON hIcon)
{
    IconTable& table = Table();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.icons.find(reinterpret_cast<uintptr_t>(hIcon));
    return it == table.icons.end() ? QImage() : it->second;
}

BOOL DestroyIcon(HICON hIcon)
{
    IconTable& table = Table();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.icons.erase(reinterpret_cast<uintptr_t>(hIcon)) == 0) {
        SetLastError(shellinfo::kErrorInvalidCursorHandle);
        return 0;
    }
    return 1;
}
