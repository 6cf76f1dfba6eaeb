#include "SingleMemberArchive.h"

#include "ZipFields.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace crvx {

namespace {

constexpr size_t kCentralSize = 46;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

// The file range [start, start + size) followed by the bytes of tail.
struct View {
    int fd = -1;
    uint64_t start = 0;
    uint64_t size = 0;
    std::string tail;
    uint64_t position = 0;
    zip_error_t error;

    uint64_t Length() const { return size + tail.size(); }
};

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* v = static_cast<View*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        v->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        zip_uint64_t done = 0;
        while (done < len && v->position < v->Length()) {
            if (v->position < v->size) {
                size_t want = static_cast<size_t>(std::min<uint64_t>(len - done, v->size - v->position));
                ssize_t got = pread(v->fd, out + done, want, static_cast<off_t>(v->start + v->position));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    zip_error_set(&v->error, ZIP_ER_READ, got < 0 ? errno : EIO);
                    return -1;
                }
                done += static_cast<zip_uint64_t>(got);
                v->position += static_cast<uint64_t>(got);
            } else {
                size_t from = static_cast<size_t>(v->position - v->size);
                size_t n = std::min<size_t>(len - done, v->tail.size() - from);
                std::memcpy(out + done, v->tail.data() + from, n);
                done += n;
                v->position += n;
            }
        }
        return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = v->Length();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&v->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&v->error);
        delete v;
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(v->position, v->Length(), data, len, &v->error);
        if (to < 0)
            return -1;
        v->position = static_cast<uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(v->position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&v->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The member's central record, moved to offset 0 of the one-member archive.
bool MoveRecord(std::string& record, std::string& why)
{
    if (Get32(record.data() + 42) != kMax32) {
        Set32(record, 42, 0);
        return true;
    }
    // The offset lives in the ZIP64 field, after the sizes that also live there.
    const size_t extraAt = kCentralSize + Get16(record.data() + 28);
    bool moved = false;
    ForEachExtraField(std::string_view(record).substr(extraAt, Get16(record.data() + 30)),
                      [&](uint16_t id, size_t at, std::string_view field) {
                          if (id != 0x0001)
                              return true;
                          size_t skip = (Get32(record.data() + 24) == kMax32 ? 8 : 0) +
                                        (Get32(record.data() + 20) == kMax32 ? 8 : 0);
                          if (skip + 8 <= field.size()) {
                              Set32(record, extraAt + at + skip, 0);
                              Set32(record, extraAt + at + skip + 4, 0);
                              moved = true;
                          }
                          return false;
                      });
    if (moved)
        return true;
    why = "its ZIP64 field is damaged";
    return false;
}

}  // namespace

zip* OpenSingleMember(const CentralDirectory& cd, const Member& m, uint64_t lDataEnd,
                      std::optional<uint32_t> crcOverride, std::string& sWhy)
{
    std::string record(cd.RawRecord(m));
    if (!MoveRecord(record, sWhy))
        return nullptr;
    if (crcOverride)
        Set32(record, 16, *crcOverride);
    auto* v = new View;
    zip_error_init(&v->error);
    v->fd = cd.Fd();
    v->start = m.localOffset;
    v->size = lDataEnd - m.localOffset;
    const uint64_t dirOffset = v->size, dirSize = record.size();
    v->tail = std::move(record);
    std::string& t = v->tail;
    const bool zip64 = dirOffset >= kMax32;
    if (zip64) {
        const uint64_t end64At = dirOffset + dirSize;
        Put32(t, 0x06064b50);
        Put64(t, 44);
        Put16(t, 45);
        Put16(t, 45);
        Put32(t, 0);
        Put32(t, 0);
        Put64(t, 1);
        Put64(t, 1);
        Put64(t, dirSize);
        Put64(t, dirOffset);
        Put32(t, 0x07064b50);
        Put32(t, 0);
        Put64(t, end64At);
        Put32(t, 1);
    }
    Put32(t, 0x06054b50);
    Put16(t, 0);
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 1);
    Put32(t, static_cast<uint32_t>(dirSize));
    Put32(t, zip64 ? kMax32 : static_cast<uint32_t>(dirOffset));
    Put16(t, 0);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(Callback, v, &error);
    if (!source) {
        Callback(v, nullptr, 0, ZIP_SOURCE_FREE);
        sWhy = zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!za) {
        sWhy = std::string("libzip cannot read it: ") + zip_error_strerror(&error);
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return za;
}

}  // namespace crvx
