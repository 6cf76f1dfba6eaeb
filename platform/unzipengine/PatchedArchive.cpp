#include "PatchedArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace crvx {

namespace {

struct Patched {
    FILE* file = nullptr;
    std::string path;
    uint64_t size = 0;
    uint64_t position = 0;
    uint64_t patchAt = 0;
    unsigned char patch[4] = {};
    zip_error_t error;
};

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* p = static_cast<Patched*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        p->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        len = std::min<zip_uint64_t>(len, p->size - std::min(p->size, p->position));
        if (len == 0)
            return 0;
        if (fseeko(p->file, static_cast<off_t>(p->position), SEEK_SET) != 0 ||
            fread(data, 1, len, p->file) != len) {
            zip_error_set(&p->error, ZIP_ER_READ, 0);
            return -1;
        }
        auto* bytes = static_cast<unsigned char*>(data);
        for (uint64_t i = 0; i < 4; ++i)
            if (p->patchAt + i >= p->position && p->patchAt + i < p->position + len)
                bytes[p->patchAt + i - p->position] = p->patch[i];
        p->position += len;
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = p->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&p->error, data, len);
    case ZIP_SOURCE_FREE:
        if (p->file)
            fclose(p->file);
        zip_error_fini(&p->error);
        delete p;
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(p->position, p->size, data, len, &p->error);
        if (to < 0)
            return -1;
        p->position = static_cast<uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(p->position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

zip* OpenPatchedArchive(const std::string& sPath, uint64_t lOffset, uint32_t lValue)
{
    auto* p = new Patched;
    zip_error_init(&p->error);
    p->file = fopen(sPath.c_str(), "rbe");
    if (!p->file || fseeko(p->file, 0, SEEK_END) != 0) {
        Callback(p, nullptr, 0, ZIP_SOURCE_FREE);
        return nullptr;
    }
    p->size = static_cast<uint64_t>(ftello(p->file));
    p->patchAt = lOffset;
    for (int i = 0; i < 4; ++i)
        p->patch[i] = static_cast<unsigned char>(lValue >> (8 * i));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(Callback, p, &error);
    if (!source) {
        Callback(p, nullptr, 0, ZIP_SOURCE_FREE);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!za)
        zip_source_free(source);
    zip_error_fini(&error);
    return za;
}

}  // namespace crvx
