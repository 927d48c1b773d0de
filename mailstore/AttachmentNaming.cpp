/*
 * Implements the attachment-name rules with plain string work on "/"-separated paths.
 * ExtensionStart and LastComponent find the pieces that the public functions cut and join again.
 */
#include "mailstore/AttachmentNaming.h"

#include "mailstore/OutputNaming.h"

namespace mailstore {

namespace {

// Returns the index of the last dot, or the length when there is none, so the extension part is
// then empty. "a.b.txt" gives 3.
qsizetype ExtensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name.size() : dot;
}

QString LastComponent(const QString& folder)
{
    // A path without "/" gives itself whole: lastIndexOf yields -1, so mid starts at 0.
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QString AttachmentFileName(const QString& name)
{
    QString cut = name;
    if (cut.size() > kMaxAttachmentNameChars) {
        qsizetype keep = kMaxAttachmentNameChars;
        // When the 56th unit opens a surrogate pair, only 55 units are kept so the pair is not
        // split. The extension is appended after the cut.
        if (cut.at(keep - 1).isHighSurrogate())
            --keep;  // never half a character
        cut = cut.left(keep) + name.mid(ExtensionStart(name));
    }
    return cut.isEmpty() ? cut : conversion::SafeFileTitle(cut);
}

QString NumberedName(const QString& name, int n)
{
    const qsizetype dot = ExtensionStart(name);
    return name.left(dot) + QStringLiteral("(%1)").arg(n) + name.mid(dot);
}

QString FolderAsCreated(const QString& folder)
{
    const QString component = LastComponent(folder);
    qsizetype end = component.size();
    // Trailing blanks and dots are stripped: "Notes. " becomes "Notes". A component made only of
    // dots or blanks, such as "..", is returned unchanged.
    while (
        end > 0
        && (component.at(end - 1) == QLatin1Char(' ') || component.at(end - 1) == QLatin1Char('.')))
        --end;
    if (end == 0)
        return folder;
    return folder.left(folder.size() - component.size() + end);
}

QString AttachedItemFolder(const QString& file)
{
    const QString name = LastComponent(file);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The test dot <= 0 also covers a name whose only dot comes first, such as ".mht", which keeps
    // the whole path.
    if (dot <= 0)
        return file;
    return file.left(file.size() - name.size() + dot);
}

bool IsOwnFolderName(const QString& folder)
{
    const QString component = LastComponent(folder);
    return !component.isEmpty() && component != QLatin1String(".")
           && component != QLatin1String("..");
}

}  // namespace mailstore
