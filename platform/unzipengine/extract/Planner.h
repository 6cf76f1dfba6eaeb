// Which members a call works on, and what each becomes.
#pragma once

#include <string_view>
#include <vector>

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "crvxzip10.h"
#include "extract/Job.h"

namespace crvx {

class Planner {
public:
    Planner(const CentralDirectory& cd, const UnzipOptions& options, bool bTestOnly)
        : m_cd(cd), m_options(options), m_testOnly(bTestOnly)
    {
    }

    // The members named by include (all when empty) and not by exclude, in archive order.
    // Names that match nothing are reported; false when nothing at all matches.
    bool Select(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude,
                Reporter& reporter);
    const std::vector<uint32_t>& Selected() const { return m_selected; }

    // The plan of the n-th selected member; made when that member comes up, so a call holds
    // plans only for the members in flight.
    Plan PlanFor(size_t n) const;
    // Whether that plan has work for a job (a file or a link).
    static bool NeedsJob(const Plan& p) { return p.kind == Kind::File || p.kind == Kind::Link; }

private:
    const CentralDirectory& m_cd;
    const UnzipOptions& m_options;
    bool m_testOnly;
    std::vector<uint32_t> m_selected;
};

}  // namespace crvx
