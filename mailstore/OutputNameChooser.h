#pragma once
// Chooses a run's output names as ChooseOutputNames does ("(n)" while the PDF name is taken),
// remembering for each folder and title the number it chose last. A name chosen once is taken
// from then on (its item was saved) or still free (its save failed), so the next item of that
// title looks from that number on. Without it, the k-th item of one title tried k names: in an
// archive of 10,000 items without a subject ("No Subject") or of one daily report, the last item
// looked at 10,000 file names, and the run at 50 million.
//
// Names that were taken when last looked are taken as still taken (the run only adds files).
// Threads: one run's, like the worker that owns it.
#include "mailstore/OutputNaming.h"

#include <QHash>
#include <QString>

#include <functional>

namespace conversion {

class OutputNameChooser {
public:
    explicit OutputNameChooser(std::function<bool(const QString&)> exists);

    // The names for an item titled `title` in `folder` (which may end with "/").
    OutputNames Choose(const QString& folder, const QString& title);

private:
    std::function<bool(const QString&)> m_exists;
    QHash<QString, int> m_chosen;  // by "<folder>/<title>": the number chosen last, 0 for none
};

}  // namespace conversion
