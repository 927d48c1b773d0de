#pragma once
// A value passed to or returned by a late-bound call: empty, text, 32-bit integer, boolean,
// date or object. The To... conversions follow the automation rules: an empty value converts to
// "", 0, false, 0.0 or no object; a value that cannot be converted throws DispatchFailure with
// DISP_E_TYPEMISMATCH.
#include "platform/dispatch/DispatchTypes.h"

#include <QString>

#include <memory>

class DispObject;
using DispPtr = std::shared_ptr<DispObject>;

class Variant {
public:
    enum class Type { Empty, Text, Int, Bool, Date, Object };

    Variant() = default;
    static Variant FromText(const QString& text);
    static Variant FromInt(int value);
    static Variant FromBool(bool value);
    static Variant FromDate(DATE value);
    // A null pointer gives an object variant holding none.
    static Variant FromObject(DispPtr object);

    Type GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == Type::Empty; }
    // The automation type of the value (VT_EMPTY, VT_BSTR, VT_I4, VT_BOOL, VT_DATE, VT_DISPATCH).
    VARTYPE Vt() const;

    QString ToText() const;
    int ToInt() const;
    bool ToBool() const;
    DATE ToDate() const;
    DispPtr ToObject() const;

    bool operator==(const Variant& other) const;

private:
    Type m_type = Type::Empty;
    QString m_text;
    double m_number = 0;
    DispPtr m_object;
};
