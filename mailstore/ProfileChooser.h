#pragma once
// Shows the "Choose Profile..." dialog modally with `names`; IDOK with the chosen (or typed)
// name in `chosen`, IDCANCEL otherwise. GUI thread only.
#include <QStringList>

namespace mailstore {

int ShowProfileChooser(const QStringList& names, QString* chosen);

}  // namespace mailstore
