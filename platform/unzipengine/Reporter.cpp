#include "Reporter.h"

namespace crvx {

void Reporter::Print(std::string_view sLine) const
{
    if (m_print && !sLine.empty())
        m_print(sLine.data(), static_cast<uint32_t>(sLine.size()));
}

void Reporter::Info(std::string_view sLine) const
{
    if (m_level == 0)
        Print(sLine);
}

void Reporter::Problem(std::string_view sLine, EngineResult eCode)
{
    Raise(eCode);
    if (m_level == 0 || m_level == 1)
        Print(sLine);
}

void Reporter::Summary(std::string_view sLine) const
{
    if (m_level == 0 || m_level == 1)
        Print(sLine);
}

}  // namespace crvx
