#include "extract/PasswordBook.h"

#include <algorithm>
#include <cstring>

namespace crvx {

namespace {
constexpr int kPasswordAttempts = 3;
}

void PasswordBook::Learned(const std::string& sPassword)
{
    auto known = std::make_shared<std::vector<std::string>>(*m_known);
    known->erase(std::remove(known->begin(), known->end(), sPassword), known->end());
    known->insert(known->begin(), sPassword);
    m_known = std::move(known);
    ++m_version;
}

bool PasswordBook::Obtain(Job& job, const char* sName, EngineCallbacks& callbacks, Reporter& reporter,
                          const std::function<void(Job&)>& run, bool& bDeclined)
{
    bDeclined = false;
    // Passwords learned while this member waited in the queue come first.
    if (job.passwordsVersion != m_version && !m_known->empty()) {
        Equip(job);
        run(job);
        if (job.outcome.status != ReadStatus::NeedPassword)
            return true;
    }
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        char buffer[256] = {};
        const std::string shown = EscapeControls(sName);
        const std::string prompt = attempt == 0 ? "Password for " + shown
                                                : "wrong password for " + shown + "; enter it again";
        if (!callbacks.PasswordCallback || callbacks.PasswordCallback(buffer, sizeof buffer, prompt.c_str(), sName) != 0) {
            job.outcome = {ReadStatus::NeedPassword, "no password was given", -1};
            bDeclined = true;
            return false;
        }
        std::string password(buffer, strnlen(buffer, sizeof buffer));
        std::memset(buffer, 0, sizeof buffer);
        job.passwords = std::make_shared<const std::vector<std::string>>(1, password);
        run(job);
        if (job.outcome.status != ReadStatus::NeedPassword) {
            if (job.outcome.status == ReadStatus::Ok)
                Learned(password);
            return true;
        }
        if (attempt + 1 < kPasswordAttempts)
            reporter.Info(std::string("wrong password for ") + sName);
    }
    job.outcome = {ReadStatus::NeedPassword, "wrong password", -1};
    return false;
}

}  // namespace crvx
