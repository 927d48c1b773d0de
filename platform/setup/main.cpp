// pagevane-setup: prepares the system root (PAGEVANE_SYSTEM_ROOT, else ~/.local/share/pagevane)
// for Pagevane. Exit code 0 when everything is in place.
#include "platform/setup/SetupStep.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const platform::SetupStep::Result result = platform::SetupStep::Run();
    for (const QString& line : result.done)
        std::printf("%s\n", line.toLocal8Bit().constData());
    for (const QString& line : result.errors)
        std::fprintf(stderr, "pagevane-setup: %s\n", line.toLocal8Bit().constData());
    return result.ok ? 0 : 1;
}
