#pragma once
// The file names of saved attachments: the 56-character cut, "(n)" on a taken name, and the
// folder as the file system makes it. Pure functions; any thread. Paths use "/".
#include <QString>

namespace mailstore {

inline const QString kUnknownName = QStringLiteral("Unknown");
constexpr int kMaxAttachmentNameChars = 56;

// The name an attachment is saved under: a name longer than 56 characters becomes its first 56
// characters and its extension (from its last "." on). The result is one harmless file name by
// the rule of the PDF names (conversion::SafeFileTitle): separators, ': * ? " < > |', NUL and
// control characters become "_", a name of dots only has them replaced, a leading dot becomes
// "_", an over-long name is cut. An empty name stays empty.
QString AttachmentFileName(const QString& name);

// `name` with "(n)" before its extension (the text from its last "."; a name without "." is all
// base): "report.pdf", 1 -> "report(1).pdf"; "README", 2 -> "README(2)".
QString NumberedName(const QString& name, int n);

// The folder path with the blanks and dots at the end of its last component dropped (when
// something is left of it): the folder is made under that name, and the files go into it.
QString FolderAsCreated(const QString& folder);

// The folder for the attachments of an attached item saved as the file `file`: the file's path
// without its extension (".mht"), so "Note.mht" gets the folder "Note" beside it. A name without
// an extension gives the file's own path, which is taken: the folder then becomes "Unknown".
QString AttachedItemFolder(const QString& file);

// False when the last component of `folder` is empty, "." or "..": such a path names another
// folder than a new one beside the PDF.
bool IsOwnFolderName(const QString& folder);

}  // namespace mailstore
