// The time of one full settings save, as the main window makes it when it closes: both recent
// lists at their full 16 items, both options, under HKEY_CURRENT_USER, into a hive in a folder
// of the build tree (a local disk). "Batched" is the save as the program makes it; "OneByOne"
// the same writes, each committed and synced on its own. Run from the build folder:
//     bin/settings_bench
#include "platform/registry/hives.h"
#include "settings/cMRU.h"
#include "settings/cRegistry.h"
#include "settings/cRegistryBatch.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Tarnwell\\Corvex");

struct Settings {
    cMRU extractTo, fileOpen;
    Settings()
    {
        for (int i = 0; i < 16; ++i) {
            extractTo.Add(QStringLiteral("/home/someone/unpacked/folder number %1").arg(i));
            fileOpen.Add(QStringLiteral("/home/someone/Downloads/archive number %1.zip").arg(i));
        }
    }
};

// The writes of the main window's save, in its order.
void Save(const Settings& s, int iRun)
{
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kKey + QStringLiteral("\\ExtractToMRU"));
    s.extractTo.Serialise(cR);
    cR.SetSectionKey(kKey + QStringLiteral("\\FileOpenMRU"));
    s.fileOpen.Serialise(cR);
    cR.SetValueType(REG_DWORD);
    cR.SetSectionKey(kKey);
    cR.SetValueKey(QStringLiteral("UseFolderNames"));
    cR.SetValue(RegistryValue(static_cast<int16_t>(iRun & 1)));
    cR.SetValueKey(QStringLiteral("OverwritePrompt"));
    cR.SetValue(RegistryValue(static_cast<int16_t>(1 - (iRun & 1))));
}

void BM_SaveAllSettings(benchmark::State& state, bool bBatched)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/settings-bench-XXXXXX"));
    setenv("CRVX_HIVE_DIR", QFile::encodeName(dir.path()).constData(), 1);
    crvxreg::ResetHives();
    const Settings s;
    Save(s, 0); // the keys exist, as after the first run
    int iRun = 0;
    for (auto _ : state) {
        if (bBatched) {
            cRegistryBatch oBatch(HKEY_CURRENT_USER);
            Save(s, ++iRun);
            oBatch.Commit();
        } else {
            Save(s, ++iRun);
        }
    }
    crvxreg::ResetHives();
}

BENCHMARK_CAPTURE(BM_SaveAllSettings, Batched, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SaveAllSettings, OneByOne, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
