#include "platform/shellinfo/ShellInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test sets XDG_RUNTIME_DIR as it needs; the build's value comes back afterwards.
class TempPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_sRuntime = qgetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        if (m_bHadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_sRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    static std::string Answer()
    {
        char sBuffer[MAX_PATH];
        SetLastError(0);
        const DWORD n = GetTempPathA(MAX_PATH, sBuffer);
        return n == 0 ? std::string() : std::string(sBuffer, n);
    }

    // A real folder of ours with mode 0700.
    static void ExpectPrivateFolder(const std::string& sFolder)
    {
        struct stat st;
        ASSERT_EQ(::lstat(sFolder.c_str(), &st), 0) << sFolder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }

    static std::string TmpFallback() { return "/tmp/corvex-" + std::to_string(::geteuid()) + "/"; }

    bool m_bHadRuntime = false;
    QByteArray m_sRuntime;
};

TEST_F(TempPath, PrivateFolderInTheRuntimeFolder)
{
    QTemporaryDir runtime; // made 0700, as a runtime folder is
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()) + "/");
    const std::string sFolder = Answer();
    EXPECT_EQ(sFolder, QFile::encodeName(runtime.path()).toStdString() + "/corvex/");
    ExpectPrivateFolder(sFolder);
    EXPECT_EQ(Answer(), sFolder) << "the second call uses what the first made";
}

TEST_F(TempPath, BufferSizes)
{
    const std::string sFolder = Answer();
    ASSERT_FALSE(sFolder.empty());
    const DWORD lNeeded = static_cast<DWORD>(sFolder.size() + 1);
    char sBuffer[MAX_PATH];
    for (const DWORD lSize : {DWORD{0}, DWORD{1}, lNeeded - 1}) {
        std::memset(sBuffer, 'x', sizeof sBuffer);
        EXPECT_EQ(GetTempPathA(lSize, sBuffer), lNeeded) << lSize;
        EXPECT_EQ(sBuffer[0], 'x') << "untouched";
    }
    EXPECT_EQ(GetTempPathA(0, nullptr), lNeeded);
    EXPECT_EQ(GetTempPathA(lNeeded, sBuffer), lNeeded - 1);
    EXPECT_STREQ(sBuffer, sFolder.c_str());
}

TEST_F(TempPath, LooseModeOfOurOwnFolderIsClosed)
{
    QTemporaryDir runtime;
    const QString sOurs = runtime.filePath(QStringLiteral("corvex"));
    ASSERT_TRUE(QDir().mkdir(sOurs));
    ASSERT_EQ(::chmod(QFile::encodeName(sOurs).constData(), 0755), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const std::string sFolder = Answer();
    EXPECT_EQ(sFolder, QFile::encodeName(sOurs).toStdString() + "/");
    ExpectPrivateFolder(sFolder);
}

struct Planted {
    const char* sName;
    bool bLink; // a link to a folder elsewhere, else a plain file
};

std::ostream& operator<<(std::ostream& os, const Planted& c) { return os << c.sName; }

class PlantedFolder : public TempPath, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedFolder, IsNotUsed)
{
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    const QString sOurs = runtime.filePath(QStringLiteral("corvex"));
    if (GetParam().bLink) {
        ASSERT_TRUE(QFile::link(elsewhere.path(), sOurs));
    } else {
        QFile file(sOurs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(Answer(), std::string());
    EXPECT_EQ(GetLastError(), 5u);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the link's target was not touched";
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedFolder,
                         ::testing::Values(Planted{"Link", true}, Planted{"File", false}),
                         [](const auto& info) { return std::string(info.param.sName); });

class UnsafeRuntime : public TempPath, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeRuntime, FallsBackToOurFolderInTmp)
{
    QTemporaryDir parent;
    const std::string sCase = GetParam();
    if (sCase == "unset") {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (sCase == "missing") {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(parent.filePath(QStringLiteral("none"))));
    } else if (sCase == "relative") {
        qputenv("XDG_RUNTIME_DIR", "run/user");
    } else { // shared with the group
        ASSERT_EQ(::chmod(QFile::encodeName(parent.path()).constData(), 0770), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(parent.path()));
    }
    const std::string sFolder = Answer();
    EXPECT_EQ(sFolder, TmpFallback());
    ExpectPrivateFolder(sFolder);
    EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("corvex"))));
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeRuntime,
                         ::testing::Values("unset", "missing", "relative", "groupWritable"));

} // namespace
