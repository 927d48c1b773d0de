/*
 * Builds one CModuleDetails for each numeric directory under procRoot. It resolves each process's
 * exe link and fills in the executable's name, the upper-cased name and path, the file size and
 * the modification time.
 */
#include "mailstore/ProcessModuleList.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace mailstore {

namespace {

constexpr int kMaxProcesses = 1000;
constexpr int kMaxName = 259;

}  // namespace

ProcessModuleList::ProcessModuleList(const QString& procRoot)
{
    std::vector<std::uint32_t> ids;
    for (const QString& entry : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Directory names that are not numbers fail toUInt and are skipped.
        const uint id = entry.toUInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    // The ids are sorted before the list is cut, so the 1000 entries kept are those with the
    // lowest ids.
    std::sort(ids.begin(), ids.end());
    if (ids.size() > kMaxProcesses)
        ids.resize(kMaxProcesses);
    for (std::uint32_t id : ids) {
        const QString link = procRoot + QLatin1Char('/') + QString::number(id)
                             + QStringLiteral("/exe");
        // The target is empty when the link cannot be read, and that process is then skipped.
        const QString path = QFileInfo(link).symLinkTarget();
        if (path.isEmpty())
            continue;
        auto details = std::make_unique<CModuleDetails>();
        details->m_dwProcessId = id;
        // m_hModule also holds the process id.
        details->m_hModule = id;
        // A replaced executable shows as "<path> (deleted)".
        QString cleanPath = path;
        cleanPath.remove(QStringLiteral(" (deleted)"));
        details->m_strName = QFileInfo(cleanPath).fileName().left(kMaxName);
        details->m_strNameUpper = details->m_strName.toUpper();
        details->m_strPathUpper = cleanPath.left(kMaxName).toUpper();
        const QFileInfo file(cleanPath);
        if (file.exists()) {
            // Only the low 32 bits of the file size are kept.
            details->m_nFileSize = static_cast<std::uint32_t>(file.size() & 0xFFFFFFFF);
            details->m_tModified = file.lastModified().toSecsSinceEpoch();
        } else {
            // When the file no longer exists, the size and time are not set, and ENOENT records
            // the reason.
            details->m_dwLastError = ENOENT;
        }
        m_entries.push_back(std::move(details));
    }
}

}  // namespace mailstore
