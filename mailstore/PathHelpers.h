#pragma once
// Small path and text helpers used by the mail-store print and the conversion job. Paths use
// "/". Arguments are taken by value; the functions keep no state and may be called from any
// thread.
#include <QString>

// The text before the last "/": empty without a "/" or when the only "/" is the first character.
QString FolderOf(QString path);

// The text after the last "/": the whole text without a "/", empty when it ends with "/".
QString FileNameOf(QString path);

// The system's text for the error number `code` (an errno value), in the user's language. When
// the system has no text for the number, "Cannot replace file." for 183 (the code the program's
// messages use for a file that already exists) and an empty text for the others.
QString ErrorText(int code);

// Splits a file name at its last dot: `name` gets what is before it, `extension` what is after it
// (without the dot). Without a dot, or when the last dot is the first character, `name` gets the
// whole text and `extension` is empty.
void SplitExtension(QString fileName, QString& name, QString& extension);
