// What the engine does with one selected member, worked out on the caller's thread when the
// member comes up, before any callback for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crvx {

enum class Kind : uint8_t { File, Link, Folder, Refused };

struct Plan {
    size_t index = 0;       // the member
    Kind kind = Kind::File;
    std::string target;     // relative path below the extract folder
    size_t nameAt = 0;      // where its file name starts in target
    std::string refusal;    // why, for Kind::Refused

    std::string_view DirPath() const
    {
        return nameAt ? std::string_view(target).substr(0, nameAt - 1) : std::string_view();
    }
    const char* FileName() const { return target.c_str() + nameAt; }
};

}  // namespace crvx
