/*
 * Wraps ChooseOutputNames and keeps one number for each title and folder.
 */
#include "mailstore/OutputNameChooser.h"

#include <utility>

namespace conversion {

OutputNameChooser::OutputNameChooser(std::function<bool(const QString&)> exists)
    : m_exists(std::move(exists))
{
}

OutputNames OutputNameChooser::Choose(const QString& folder, const QString& title)
{
    // The key is the attachment folder without a number, and operator[] begins a new key at 0.
    // ChooseOutputNames writes back the number it settles on.
    int& number = m_chosen[NumberedOutputNames(folder, title, 0).attachmentFolder];
    return ChooseOutputNames(folder, title, m_exists, &number);
}

}  // namespace conversion
