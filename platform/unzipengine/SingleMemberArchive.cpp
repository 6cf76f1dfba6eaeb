#include "SingleMemberArchive.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace crvx {

namespace {

constexpr size_t kCentralSize = 46;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

void Put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v));
    Put16(s, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& s, uint64_t v)
{
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}
void Set32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}
uint16_t Get16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16); }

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
    if (Get32(record, 42) != kMax32) {
        Set32(record, 42, 0);
        return true;
    }
    // The offset lives in the ZIP64 field, after the sizes that also live there.
    size_t nameLen = Get16(record, 28), extraLen = Get16(record, 30);
    for (size_t x = kCentralSize + nameLen; x + 4 <= kCentralSize + nameLen + extraLen;) {
        uint16_t id = Get16(record, x), len = Get16(record, x + 2);
        if (id == 0x0001) {
            size_t at = x + 4 + (Get32(record, 24) == kMax32 ? 8 : 0) + (Get32(record, 20) == kMax32 ? 8 : 0);
            if (at + 8 > x + 4 + len)
                break;
            Set32(record, at, 0);
            Set32(record, at + 4, 0);
            return true;
        }
        x += 4 + len;
    }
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
