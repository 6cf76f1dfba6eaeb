#include "shell/StdFont.h"

#include <cmath>

void StdFont::SetSize(double dSize)
{
    m_cySize = std::llround(dSize * 10000.0);
}
