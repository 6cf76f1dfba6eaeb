/*
 * Writes bytes or text to a C stream and flushes at once, so a failure shows in this call's
 * result.
 */
#include "cli/ScriptOutput.h"

bool WriteBytes(std::FILE* pFile, const QByteArray& bytes)
{
    const size_t lSize = static_cast<size_t>(bytes.size());
    if (lSize > 0 && std::fwrite(bytes.constData(), 1, lSize, pFile) != lSize)
        return false;
    return std::fflush(pFile) == 0 && !std::ferror(pFile);
}

bool WriteText(std::FILE* pFile, const QString& sText)
{
    return WriteBytes(pFile, sText.toLocal8Bit());
}
