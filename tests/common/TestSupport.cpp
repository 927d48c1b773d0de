#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace testing_support {

QString TestDataPath(const QString& name)
{
    const QString root = QStringLiteral(PAGEVANE_SOURCE_DIR "/tests/data");
    return name.isEmpty() ? root : root + QLatin1Char('/') + name;
}

QString ProgramBinFolder()
{
    return QStringLiteral(PAGEVANE_BIN_DIR);
}

QString RunTool(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is not installed";
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool WriteTestPst(const QString& json, const QString& pst, const QStringList& options)
{
    QProcess writer;
    writer.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(PAGEVANE_SOURCE_DIR "/tests/tools/mkpst.py"), TestDataPath(json),
                             QStringLiteral("--out"), pst}
                     + options);
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit
        || writer.exitCode() != 0) {
        ADD_FAILURE() << "the PST writer failed on " << json.toStdString() << ": "
                      << writer.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QString PdfText(const QString& pdf)
{
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
}

QString Collapsed(const QString& text)
{
    return text.simplified().normalized(QString::NormalizationForm_KC);
}

PdfFacts ReadPdfFacts(const QString& pdf, bool layout)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    if (layout)
        arguments.prepend(QStringLiteral("-layout"));
    PdfFacts facts;
    facts.text = Collapsed(RunTool(QStringLiteral("pdftotext"), arguments));
    const QRegularExpression sizeLine(QStringLiteral("^Page size:\\s*(.*)$"), QRegularExpression::MultilineOption);
    facts.pageSize = sizeLine.match(RunTool(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
    return facts;
}

TempSystemRoot::TempSystemRoot()
{
    m_hadPrevious = qEnvironmentVariableIsSet("PAGEVANE_SYSTEM_ROOT");
    m_previous = qgetenv("PAGEVANE_SYSTEM_ROOT");
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(m_dir.path()));
}

TempSystemRoot::~TempSystemRoot()
{
    if (m_hadPrevious)
        qputenv("PAGEVANE_SYSTEM_ROOT", m_previous);
    else
        qunsetenv("PAGEVANE_SYSTEM_ROOT");
}

MessageScript::MessageScript()
{
    m_previous = platform::SetMessageHandler([this](const platform::MessageRequest& request) {
        std::lock_guard lock(m_lock);
        m_shown.push_back(request);
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        const unsigned buttons = request.flags & platform::kButtonMask;
        const bool question = buttons == platform::MB_YESNO || buttons == platform::MB_YESNOCANCEL;
        return question ? int{platform::IDYES} : int{platform::IDOK};
    });
}

MessageScript::~MessageScript()
{
    platform::SetMessageHandler(m_previous);
}

void MessageScript::QueueAnswer(int answer)
{
    std::lock_guard lock(m_lock);
    m_answers.push_back(answer);
}

std::vector<platform::MessageRequest> MessageScript::Shown() const
{
    std::lock_guard lock(m_lock);
    return m_shown;
}

QStringList MessageScript::Texts() const
{
    std::lock_guard lock(m_lock);
    QStringList texts;
    for (const auto& request : m_shown)
        texts << request.text;
    return texts;
}

void MessageScript::Clear()
{
    std::lock_guard lock(m_lock);
    m_shown.clear();
}

}  // namespace testing_support
