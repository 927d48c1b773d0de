#pragma once
// Helpers shared by the tests: a temporary system root, the test data folder, and a script for
// message boxes.
#include "platform/system/MessageBox.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class QColor;

namespace testing_support {

// The folder of checked-in test data (PST samples and the like).
QString TestDataPath(const QString& name = {});
// The permission bits of what is at `path` itself (a link is not followed); -1 when nothing is.
int FileMode(const QString& path);
// The folder where the build puts the program and its companions.
QString ProgramBinFolder();

// Every test runs poppler (pdftotext, pdfinfo, pdfimages, pdftoppm), qpdf and the like through
// these helpers.
// One run of an installed tool: its exit code (-1 when it did not start, crashed or did not
// finish within two minutes) and its standard output and error (UTF-8).
struct ToolResult {
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs the tool whatever its exit code means to the caller (a refused password, a damaged file).
// A missing tool or a run that does not finish is a test failure.
ToolResult RunToolResult(const QString& tool, const QStringList& arguments);
// Standard output (UTF-8) of an installed tool such as pdftotext, pdfinfo or qpdf. A missing
// tool or a failed run is a test failure and gives "".
QString RunTool(const QString& tool, const QStringList& arguments);
// The value of one field of what pdfinfo prints ("Pages", "Page size", "Title"), trimmed;
// `options` go before the file (such as {"-upw", password}).
QString PdfInfoField(const QString& pdf, const QString& field, const QStringList& options = {});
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

// One word of a PDF as pdftotext -bbox places it: its page (from 1), its box in points from the
// page's top left corner, and the page's size.
struct WordBox {
    QString text;
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double pageWidth = 0, pageHeight = 0;
    double Height() const { return yMax - yMin; }
};
QList<WordBox> ReadWordBoxes(const QString& pdf);
// The first word box whose text is `text`; a box of page 0 when there is none.
WordBox FindWord(const QList<WordBox>& words, const QString& text);

// The words of a PDF as pdftotext -bbox places them, in reading order, and those that lie
// (partly) outside their page, as "word (page n)".
struct PlacedWords {
    QStringList words;
    QStringList outside;
};
PlacedWords ReadPlacedWords(const QString& pdf);
// The words "<prefix>1" to "<prefix><count>" that `words` holds other than exactly once, as
// "word xN".
QStringList NotExactlyOnce(const QStringList& words, const QString& prefix, int count);
// Writes the store that tests/data/`json` describes to `pst` with the project's PST writer;
// `options` are further options of the writer, such as {"--damage", "contents:Inbox"}. False
// (after a test failure) when the writer fails.
bool WriteTestPst(const QString& json, const QString& pst, const QStringList& options = {});
// Writes a copy of the store tests/data/damaged-store.json describes as "<name>.pst" in `folder`,
// with each of `damage` ("contents:Inbox", "message:Inbox second", ...) done to it, and gives its
// path; empty (after a test failure) when the writer fails.
QString WriteDamagedStore(const QString& folder, const QString& name, const QStringList& damage);
// Runs the project's PST writer with `arguments`; false (after a test failure) when it fails.
bool RunPstWriter(const QStringList& arguments);
// Writes the store that `json` describes as "store.pst" in `folder` and gives its path; empty
// (after a test failure) when the writer fails.
QString WritePstFromJson(const QString& folder, const QByteArray& json);

// A small picture of one colour, as PNG bytes.
QByteArray PngBytes(const QColor& colour, const QSize& size = QSize(12, 8));
// The same in any format Qt writes ("JPEG", "BMP").
QByteArray PictureBytes(const QColor& colour, const QSize& size, const char* format);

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

// Sets the environment variable `name` to `value` while it lives (removes it for a null value),
// then restores what was there.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QString& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_previous;
};

// Sets the time zone (TZ, a zone name or a rule) while it lives, then restores the one there was;
// the C library takes each change at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironmentVariable> m_variable;
};

// Records every message box while it lives and answers them from a queue (OK / Yes default): the
// boxes of what it is handed to (Handler()) and, unless it is made HandedOnly, those that go the
// process-wide way while it lives (the printer engine's, and what is handed no handler).
class MessageScript {
public:
    enum class Reach { HandedAndProcessWide, HandedOnly };
    explicit MessageScript(Reach reach = Reach::HandedAndProcessWide);
    ~MessageScript();
    MessageScript(const MessageScript&) = delete;
    MessageScript& operator=(const MessageScript&) = delete;
    // The script as the handler handed to what shows boxes; the script must outlive it.
    platform::MessageHandler Handler();
    void QueueAnswer(int answer);
    std::vector<platform::MessageRequest> Shown() const;
    QStringList Texts() const;
    void Clear();

private:
    int Answer(const platform::MessageRequest& request);

    mutable std::mutex m_lock;
    std::vector<platform::MessageRequest> m_shown;
    std::deque<int> m_answers;
    const bool m_processWide;
    platform::MessageHandler m_previous;
};

// While it lives, no file of this process grows past `bytes` (RLIMIT_FSIZE, with SIGXFSZ
// ignored): a write past it fails with EFBIG, the way a write to a full disk fails with ENOSPC.
// Any user may set it. It holds for the whole process and for programs it starts meanwhile, so
// keep it around the writes under test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_previousLimit = 0;  // an rlim_t
    bool m_limited = false;
    void (*m_previousHandler)(int) = nullptr;
};

// Makes the existing, empty folder `path` refuse new entries for real while it lives. Root is not
// stopped by modes: as root an empty read-only file system is mounted on it (EROFS); any other
// user gets mode 0555 (EACCES). Error() is the errno that making a file there fails with, 0 when
// neither could be arranged (root without the right to mount): skip the test then.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    int Error() const { return m_error; }

private:
    QString m_path;
    bool m_mounted = false;
    int m_error = 0;
};

// A small file system of its own mounted on the existing, empty folder `path` while it lives, so
// that a disk can really fill up (ENOSPC). Mounting needs root with the right to mount: Mounted()
// is false otherwise, and the test is skipped. Fill() takes all the space that is left.
class SmallFileSystem {
public:
    explicit SmallFileSystem(QString path);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }
    // Writes a filler file until the disk is full; true when a write then failed with ENOSPC.
    bool Fill();

private:
    QString m_path;
    bool m_mounted = false;
};

}  // namespace testing_support
