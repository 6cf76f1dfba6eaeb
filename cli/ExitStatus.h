#pragma once
// The exit statuses of a run without the window, as --help and the man page give them. Where
// several apply, the higher number wins, except that an interruption always wins.
namespace ExitStatus {
constexpr int kOk = 0;
constexpr int kWarnings = 1;     // something was skipped (an unsafe name, an unknown method)
constexpr int kDamaged = 2;      // a damaged member or archive; also a usage error
constexpr int kUsage = 2;
constexpr int kCannotOpen = 3;   // missing, unreadable or not a ZIP archive
constexpr int kPassword = 4;     // a wrong password, or none given
constexpr int kWriteFailed = 8;  // a file or the output could not be written (a full disk)
constexpr int kInterrupted = 130;

// The status of two results together.
constexpr int Worse(int a, int b)
{
    if (a == kInterrupted || b == kInterrupted)
        return kInterrupted;
    return a > b ? a : b;
}
} // namespace ExitStatus
