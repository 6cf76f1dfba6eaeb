#include "dialogs/NewFolder.h"

#include <filesystem>
#include <system_error>

#include "common/AnsiText.h"

bool CreateFolder(const QString& sPath, QString& sError)
{
    std::error_code oError;
    const std::filesystem::path oPath(ToAnsi(sPath).toStdString());
    if (std::filesystem::create_directory(oPath, oError))
        return true;
    // create_directory reports an existing folder as "nothing created", not as an error.
    if (!oError)
        oError = std::make_error_code(std::errc::file_exists);
    sError = FromAnsi(QByteArray::fromStdString(oError.message()));
    return false;
}
