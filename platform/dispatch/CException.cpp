/*
 * Gives a failure's text cut to fit a buffer, or as what(), whose text is kept in m_what so the
 * pointer outlives the call.
 */
#include "platform/dispatch/CException.h"

CException::~CException() = default;

bool CException::GetErrorMessage(QString* text, unsigned maxChars) const
{
    if (text == nullptr || maxChars == 0)
        return false;
    *text = ErrorText().left(static_cast<qsizetype>(maxChars) - 1);
    return true;
}

const char* CException::what() const noexcept
{
    try {
        m_what = ErrorText().toStdString();
    } catch (...) {
        return "dispatch failure";
    }
    return m_what.c_str();
}
