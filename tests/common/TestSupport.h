#pragma once
// Helpers shared by the tests: a temporary system root, the test data folder, and a script for
// message boxes.
#include "platform/system/MessageBox.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <mutex>
#include <vector>

namespace testing_support {

// The folder of checked-in test data (PST samples and the like).
QString TestDataPath(const QString& name = {});
// The folder where the build puts the program and its companions.
QString ProgramBinFolder();

// Standard output (UTF-8) of an installed tool such as pdftotext, pdfinfo or qpdf. A missing
// tool or a failed run is a test failure and gives "".
QString RunTool(const QString& tool, const QStringList& arguments);
// The text of a PDF as pdftotext extracts it (UTF-8, layout lines kept).
QString PdfText(const QString& pdf);
// White space collapsed and compatibility forms folded (NFKC), for finding words in text
// extracted from a PDF.
QString Collapsed(const QString& text);

// A PDF's text (Collapsed) and the page size pdfinfo reports ("612 x 792 pts (letter)").
struct PdfFacts {
    QString text;
    QString pageSize;
};
// `layout`: the text in its physical layout, so that tab-aligned lines read as lines.
PdfFacts ReadPdfFacts(const QString& pdf, bool layout = false);

// Writes the store that tests/data/`json` describes to `pst` with the project's PST writer;
// `options` are further options of the writer, such as {"--damage", "contents:Inbox"}. False
// (after a test failure) when the writer fails.
bool WriteTestPst(const QString& json, const QString& pst, const QStringList& options = {});

// Points PAGEVANE_SYSTEM_ROOT at a fresh temporary folder for its lifetime, then restores it.
class TempSystemRoot {
public:
    TempSystemRoot();
    ~TempSystemRoot();
    QString Path() const { return m_dir.path(); }
    QString WorkingFolder() const { return m_dir.path() + QStringLiteral("/qtemp"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Records every message box while it lives and answers them from a queue (OK / Yes default).
class MessageScript {
public:
    MessageScript();
    ~MessageScript();
    void QueueAnswer(int answer);
    std::vector<platform::MessageRequest> Shown() const;
    QStringList Texts() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<platform::MessageRequest> m_shown;
    std::deque<int> m_answers;
    platform::MessageHandler m_previous;
};

}  // namespace testing_support
