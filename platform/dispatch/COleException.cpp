/*
 * Turns a failure code into message text. Each known code gets a fixed English text ending in CR
 * LF; any other code gets the unknown-error text with the code in hex.
 */
#include "platform/dispatch/COleException.h"

QString COleException::ErrorText() const
{
    return platform::dispatch::SystemMessageText(m_sc);
}

namespace platform::dispatch {

QString SystemMessageText(SCODE code)
{
    switch (code) {
    case S_OK:
        return QStringLiteral("The operation completed successfully.\r\n");
    case E_FAIL:
        return QStringLiteral("Unspecified error\r\n");
    case E_INVALIDARG:
        return QStringLiteral("The parameter is incorrect.\r\n");
    case E_NOTIMPL:
        return QStringLiteral("Not implemented\r\n");
    case DISP_E_MEMBERNOTFOUND:
        return QStringLiteral("Member not found.\r\n");
    case DISP_E_TYPEMISMATCH:
        return QStringLiteral("Type mismatch.\r\n");
    case DISP_E_EXCEPTION:
        return QStringLiteral("Exception occurred.\r\n");
    case DISP_E_BADPARAMCOUNT:
        return QStringLiteral("Invalid number of parameters.\r\n");
    case REGDB_E_CLASSNOTREG:
        return QStringLiteral("Class not registered\r\n");
    default:
        break;
    }
    // The code is read as unsigned and written in upper-case hex padded to eight digits: 0x1234
    // gives 00001234, and a negative code keeps all eight digits of its bit pattern.
    const QString hex = QString::number(static_cast<quint32>(code), 16).toUpper();
    return QStringLiteral("Unknown error 0x%1\r\n").arg(hex.rightJustified(8, QLatin1Char('0')));
}

}  // namespace platform::dispatch
