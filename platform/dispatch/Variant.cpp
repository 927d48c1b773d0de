/*
 * Builds tagged values and converts between them. Int, Bool and Date share m_number, Text uses
 * m_text and Object uses m_object. Each To* method either converts or throws
 * DispatchFailure(DISP_E_TYPEMISMATCH), which InvokeGuarded turns into COleException.
 */
#include "platform/dispatch/Variant.h"

#include "platform/dispatch/DispatchFailure.h"

#include <cmath>
#include <limits>

Variant Variant::FromText(const QString& text)
{
    Variant v;
    v.m_type = Type::Text;
    v.m_text = text;
    return v;
}

Variant Variant::FromInt(int value)
{
    Variant v;
    v.m_type = Type::Int;
    v.m_number = value;
    return v;
}

Variant Variant::FromBool(bool value)
{
    Variant v;
    v.m_type = Type::Bool;
    // Stored as 1 or 0, so ToInt on a Bool gives exactly those.
    v.m_number = value ? 1 : 0;
    return v;
}

Variant Variant::FromDate(DATE value)
{
    Variant v;
    v.m_type = Type::Date;
    v.m_number = value;
    return v;
}

Variant Variant::FromObject(DispPtr object)
{
    Variant v;
    v.m_type = Type::Object;
    v.m_object = std::move(object);
    return v;
}

VARTYPE Variant::Vt() const
{
    switch (m_type) {
    case Type::Empty:
        return VT_EMPTY;
    case Type::Text:
        return VT_BSTR;
    case Type::Int:
        return VT_I4;
    case Type::Bool:
        return VT_BOOL;
    case Type::Date:
        return VT_DATE;
    case Type::Object:
        return VT_DISPATCH;
    }
    // Reached only for a tag outside the enum.
    return VT_EMPTY;
}

namespace {

[[noreturn]] void Mismatch()
{
    throw platform::dispatch::DispatchFailure(DISP_E_TYPEMISMATCH);
}

}  // namespace

QString Variant::ToText() const
{
    switch (m_type) {
    case Type::Empty:
        return {};
    case Type::Text:
        return m_text;
    case Type::Int:
        return QString::number(static_cast<int>(m_number));
    case Type::Bool:
        return m_number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date:
        // Seventeen significant digits keep the double exact: 45000.25 prints as 45000.25.
        return QString::number(m_number, 'g', 17);
    case Type::Object:
        break;
    }
    Mismatch();
}

int Variant::ToInt() const
{
    switch (m_type) {
    case Type::Empty:
        return 0;
    case Type::Int:
    case Type::Bool:
        return static_cast<int>(m_number);
    case Type::Text: {
        bool ok = false;
        // Surrounding blanks are ignored: " 42 " gives 42, while "4.2" or "" fails.
        const int value = m_text.trimmed().toInt(&ok);
        if (!ok)
            Mismatch();
        return value;
    }
    case Type::Date:
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. NaN, infinity or
        // a value beyond int fails.
        if (std::isfinite(m_number) && std::fabs(m_number) < std::numeric_limits<int>::max())
            return static_cast<int>(std::lround(m_number));
        break;
    case Type::Object:
        break;
    }
    Mismatch();
}

bool Variant::ToBool() const
{
    switch (m_type) {
    case Type::Empty:
        return false;
    case Type::Int:
    case Type::Bool:
    case Type::Date:
        return m_number != 0;
    case Type::Text:
        if (m_text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (m_text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return false;
        // Other text goes through ToInt: "0" is false, "7" is true, and "yes" throws.
        return ToInt() != 0;
    case Type::Object:
        break;
    }
    Mismatch();
}

DATE Variant::ToDate() const
{
    switch (m_type) {
    case Type::Empty:
        return 0.0;
    case Type::Int:
    case Type::Bool:
    case Type::Date:
        return m_number;
    // Text is never parsed as a date, so it throws just as an object does.
    case Type::Text:
    case Type::Object:
        break;
    }
    Mismatch();
}

DispPtr Variant::ToObject() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Object:
        // Empty returns its unset object, so an empty result reaches a driver as no object instead
        // of raising a mismatch.
        return m_object;
    default:
        break;
    }
    Mismatch();
}

bool Variant::operator==(const Variant& other) const
{
    // All fields are compared, including those the tag leaves unused; From* leaves those at their
    // defaults.
    return m_type == other.m_type && m_text == other.m_text && m_number == other.m_number
           && m_object == other.m_object;
}
