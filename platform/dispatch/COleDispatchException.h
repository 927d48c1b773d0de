#pragma once
// A late-bound call failed and the library said why: its description, source, help file, help
// context and error code.
#include "platform/dispatch/CException.h"
#include "platform/dispatch/DispatchTypes.h"

class COleDispatchException : public CException {
public:
    explicit COleDispatchException(const QString& description, SCODE error = E_FAIL);
    QString ErrorText() const override { return m_strDescription; }

    QString m_strDescription;
    QString m_strSource;
    QString m_strHelpFile;
    unsigned m_dwHelpContext = 0;
    SCODE m_scError = E_FAIL;
};
