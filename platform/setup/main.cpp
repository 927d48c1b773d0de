// pagevane-setup: prepares the system root (PAGEVANE_SYSTEM_ROOT, else ~/.local/share/pagevane)
// for Pagevane. Exit code 0 when everything is in place.
//
// pagevane-setup --codepage N sets the default code page of 8-bit store text (folder names and
// items that record none) to the Windows code page N (932, 1251, ...); --codepage locale goes
// back to the code page of the user's locale.
//
// pagevane-setup --item-time-limit SECONDS and --item-memory-limit MEGABYTES set the limits of
// one item's layout for the preview and the print (default 60 s and 2048 MB); --item-layouts N
// how many items a conversion lays out at once (default a quarter of the machine's cores, 1 to 4).
//
// pagevane-setup --companions N sets how many jobs the spooler converts at once, each by a
// companion of its own (1 to 256); --companions cores goes back to the number of the machine's
// cores.
#include "platform/mailapi/Codepage.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/registry/Registry.h"
#include "platform/setup/SetupStep.h"
#include "platform/spooler/Spooler.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

int SetCodepage(const QString& value)
{
    bool ok = value == QStringLiteral("locale");
    const uint codepage = ok ? 0 : value.toUInt(&ok);
    if (!ok || (codepage != 0 && !platform::mailapi::IsString8Codepage(codepage))) {
        std::fprintf(stderr, "pagevane-setup: %s is not a code page of 8-bit text\n",
                     value.toLocal8Bit().constData());
        return 2;
    }
    const long status = platform::mailapi::SetDefaultCodepage(codepage);
    if (status != platform::ERROR_SUCCESS) {
        std::fprintf(stderr, "pagevane-setup: the code page cannot be set (error %ld)\n", status);
        return 1;
    }
    std::printf("Default code page of 8-bit store text: %u\n",
                platform::mailapi::ReloadDefaultCodepage());
    return 0;
}

int SetItemLimit(const QString& name, const QString& value)
{
    bool ok = false;
    const uint limit = value.toUInt(&ok);
    if (!ok || limit == 0) {
        std::fprintf(stderr, "pagevane-setup: %s is not a whole number above 0\n",
                     value.toLocal8Bit().constData());
        return 2;
    }
    using platform::Registry;
    using platform::RegHive;
    if (Registry::CreateKey(RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey)
            != platform::ERROR_SUCCESS
        || Registry::SetDword(RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey, name,
                              limit)
               != platform::ERROR_SUCCESS) {
        std::fprintf(stderr, "pagevane-setup: the limit cannot be set\n");
        return 1;
    }
    std::printf("%s: %u\n", name.toLocal8Bit().constData(), limit);
    return 0;
}

int SetCompanions(const QString& value)
{
    bool ok = value == QStringLiteral("cores");
    const uint count = ok ? 0 : value.toUInt(&ok);
    if (!ok || (value != QStringLiteral("cores") && (count < 1 || count > 256))) {
        std::fprintf(stderr,
                     "pagevane-setup: %s is not a number of companions (1 to 256, or cores)\n",
                     value.toLocal8Bit().constData());
        return 2;
    }
    const QString key = platform::Spooler::DespoolJobsKey();
    long status = platform::Registry::CreateKey(platform::RegHive::LocalMachine, key);
    if (status == platform::ERROR_SUCCESS)
        status = platform::Registry::SetDword(platform::RegHive::LocalMachine, key,
                                              platform::Spooler::kDespoolJobsValue, count);
    if (status != platform::ERROR_SUCCESS) {
        std::fprintf(stderr, "pagevane-setup: the number of companions cannot be set (error %ld)\n",
                     status);
        return 1;
    }
    std::printf("Jobs converted at once: %d\n", platform::Spooler::DespoolJobs());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--codepage") == 0)
        return SetCodepage(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--item-time-limit") == 0)
        return SetItemLimit(platform::mailapi::kItemTimeLimitValue,
                            QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--item-memory-limit") == 0)
        return SetItemLimit(platform::mailapi::kItemMemoryLimitValue,
                            QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--item-layouts") == 0)
        return SetItemLimit(platform::mailapi::kItemLayoutsValue, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--companions") == 0)
        return SetCompanions(QString::fromLocal8Bit(argv[2]));
    const platform::SetupStep::Result result = platform::SetupStep::Run();
    for (const QString& line : result.done)
        std::printf("%s\n", line.toLocal8Bit().constData());
    for (const QString& line : result.errors)
        std::fprintf(stderr, "pagevane-setup: %s\n", line.toLocal8Bit().constData());
    return result.ok ? 0 : 1;
}
