#pragma once
// Last-error codes this library leaves behind (the system's numbers), for its own sources.
#include "platform/shellinfo/ShellInfo.h"

namespace shellinfo {
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInvalidCursorHandle = 1402;
} // namespace shellinfo
