#pragma once
// What every fuzz target needs before its first input: a QGuiApplication on the offscreen
// platform (text layout needs fonts), made once and kept for the life of the process.
#include <QByteArray>
#include <QGuiApplication>

namespace fuzz {

inline void StartGuiApplication(int* argc, char*** argv)
{
    if (QGuiApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about odd input are expected by the thousand; they only slow the run down.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Kept alive on purpose: Qt's global state must outlive every input.
    new QGuiApplication(*argc, *argv);
}

inline QByteArray InputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace fuzz
