#pragma once
// Base of the two failures a late-bound call raises (COleDispatchException, COleException).
// GetErrorMessage gives the text into a buffer of `maxChars` characters, so at most
// maxChars - 1 characters come out (a 500-character buffer shows 499).
#include <QString>

#include <exception>

class CException : public std::exception {
public:
    ~CException() override;
    virtual QString ErrorText() const = 0;
    bool GetErrorMessage(QString* text, unsigned maxChars = 500) const;
    const char* what() const noexcept override;

protected:
    mutable std::string m_what;
};
