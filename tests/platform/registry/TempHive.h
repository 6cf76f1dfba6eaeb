#pragma once
// A fresh, private hive folder for one test: CRVX_HIVE_DIR points at it and the open hives are
// dropped on the way in and out. Write permission is given back before the folder is removed.
#include "platform/registry/hives.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class TempHive
{
public:
    TempHive()
        : m_dir(qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath())
                + QStringLiteral("/hive-XXXXXX"))
    {
        EXPECT_TRUE(m_dir.isValid());
        setenv("CRVX_HIVE_DIR", QFile::encodeName(m_dir.path()).constData(), 1);
        crvxreg::ResetHives();
    }
    ~TempHive()
    {
        crvxreg::ResetHives();
        const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(m_dir.path(), rw);
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    TempHive(const TempHive&) = delete;
    TempHive& operator=(const TempHive&) = delete;

    QString Path() const { return m_dir.path(); }
    static QString File(HKEY hRoot) { return QFile::decodeName(crvxreg::HiveFilePath(hRoot).c_str()); }

private:
    QTemporaryDir m_dir;
};
