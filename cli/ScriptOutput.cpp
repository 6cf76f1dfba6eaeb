#include "cli/ScriptOutput.h"

bool WriteText(std::FILE* pFile, const QString& sText)
{
    const QByteArray bytes = sText.toLocal8Bit();
    const size_t lSize = static_cast<size_t>(bytes.size());
    if (lSize > 0 && std::fwrite(bytes.constData(), 1, lSize, pFile) != lSize)
        return false;
    return std::fflush(pFile) == 0 && !std::ferror(pFile);
}
