// Opens the input bytes as a PST file and walks it through the mail library as the mail-store
// handler does (see tests/common/StoreWalk.h). Seeds: the sample stores in tests/data/pst (run with
// -max_len of at least their size; fuzz/README.md has the command).
#include "fuzz/FuzzSupport.h"
#include "tests/common/StoreWalk.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* g_workFolder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGuiApplication(argc, argv);
    // Lives as long as the process; removed at exit by the atexit handler below.
    g_workFolder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pv-fuzz-XXXXXX"));
    std::atexit([] { delete g_workFolder; });
    // The mail profiles live under the system root: keep them in the work folder.
    qputenv("PAGEVANE_SYSTEM_ROOT",
            QFile::encodeName(g_workFolder->filePath(QStringLiteral("root"))));
    if (!QDir().mkpath(g_workFolder->filePath(QStringLiteral("root")))
        || !fuzz::StoreWalk::PrepareProfile())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = g_workFolder->filePath(QStringLiteral("input.pst"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    fuzz::StoreWalk walk(g_workFolder->path());
    walk.Run(path);
    return 0;
}
