// The passwords of one call: those that opened a member (the last one first, tried on
// every encrypted member that follows) and the prompts for a member none of them opens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/Reporter.h"
#include "crvxzip10.h"
#include "extract/Job.h"

namespace crvx {

class PasswordBook {
public:
    using List = std::shared_ptr<const std::vector<std::string>>;

    PasswordBook() : m_known(std::make_shared<const std::vector<std::string>>()) {}

    const List& Known() const { return m_known; }
    uint64_t Version() const { return m_version; }  // changes with every password learned
    void Learned(const std::string& sPassword);

    // Hands the known passwords to a job that is about to run.
    void Equip(Job& job) const
    {
        job.passwords = m_known;
        job.passwordsVersion = m_version;
    }

    // A job found no password among those it had: tries the ones learned since, then asks
    // (a few times) through the callback, running the job again with each answer through
    // run. True when the job's outcome is no longer "needs a password" (job.outcome says
    // how it went); false with the reason in job.outcome, and bDeclined set when the
    // caller gave no password. A password that works is learned. The prompt after a wrong
    // password says so.
    bool Obtain(Job& job, const char* sName, EngineCallbacks& callbacks, Reporter& reporter,
                const std::function<void(Job&)>& run, bool& bDeclined);

private:
    List m_known;
    uint64_t m_version = 0;
};

}  // namespace crvx
