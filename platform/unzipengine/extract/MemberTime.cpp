#include "extract/MemberTime.h"

#include "directory/ZipFields.h"

#include <fstream>
#include <string>
#include <unordered_map>

namespace crvx {

mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

struct timespec MemberTime(const Member& m)
{
    if (m.hasUnixMtime)
        return {static_cast<time_t>(m.unixMtime), 0};
    // mktime takes a process-wide lock and looks at the time zone file on every call: ask
    // it once per date and hour on each thread, and add minutes and seconds.
    thread_local std::unordered_map<uint32_t, time_t> hours;
    const uint32_t key = (static_cast<uint32_t>(m.dosDate) << 5) | (m.dosTime >> 11);
    const DosDateTime t = SplitDosDateTime(m.dosDate, m.dosTime);
    auto found = hours.find(key);
    if (found == hours.end()) {
        struct tm tm {};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_isdst = -1;
        if (hours.size() > 4096)
            hours.clear();
        found = hours.emplace(key, mktime(&tm)).first;
    }
    return {found->second + t.minute * 60 + t.second, 0};
}

}  // namespace crvx
