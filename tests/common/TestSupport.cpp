/*
 * Gives tests a thin layer over command-line tools and over process-wide state. RunToolResult runs
 * a tool. RunTool keeps only successful output. PdfInfoField, PdfText, ReadPdfFacts and
 * ReadWordBoxes parse that output, and FindWord and ReadPlacedWords build on the word boxes.
 * Failures are reported with ADD_FAILURE and an empty value, so the calling test goes on and can
 * check the result itself. The scoped classes save the state they change in their constructor and
 * put it back in their destructor, so nested instances touching the same state must end in reverse
 * order.
 */
#include "TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

QString TestDataPath(const QString& name)
{
    // The source folder is joined to the literal at compile time; an empty name gives the data
    // folder itself, and "a.json" gives "<source>/tests/data/a.json".
    const QString root = QStringLiteral(PAGEVANE_SOURCE_DIR "/tests/data");
    return name.isEmpty() ? root : root + QLatin1Char('/') + name;
}

QString ProgramBinFolder()
{
    return QStringLiteral(PAGEVANE_BIN_DIR);
}

ToolResult RunToolResult(const QString& tool, const QStringList& arguments)
{
    // Looking the tool up on PATH first turns a missing tool into its own clear failure instead of
    // a failed start.
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is not installed";
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    // 120000 ms is the two minute limit; on timeout the child is killed and reaped before
    // returning.
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << tool.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return {};
    }
    // exitCode() means nothing after a crash, so a crashed run reports -1, the same as the default
    // result.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QString RunTool(const QString& tool, const QStringList& arguments)
{
    const ToolResult run = RunToolResult(tool, arguments);
    // Any nonzero code fails here, including the -1 of a missing, crashed or timed-out tool.
    if (run.exitCode != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed (" << run.exitCode << "): " << run.err.toStdString();
        return {};
    }
    return run.out;
}

QString PdfInfoField(const QString& pdf, const QString& field, const QStringList& options)
{
    // The field is escaped so "Page size" matches literally, and MultilineOption makes ^ and $
    // bind to each line; "Pages:          3" yields "3", and an absent field yields "".
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(field)
                                      + QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    // The options come before the file name, as pdfinfo takes its options.
    return line.match(RunTool(QStringLiteral("pdfinfo"), options + QStringList{pdf})).captured(1).trimmed();
}

bool RunPstWriter(const QStringList& arguments)
{
    QProcess writer;
    writer.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(PAGEVANE_SOURCE_DIR "/tests/tools/mkpst.py")} + arguments);
    // A start failure also ends here, because waitForFinished then returns false.
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        ADD_FAILURE() << "the PST writer failed on " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << writer.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

int FileMode(const QString& path)
{
    struct stat info {};
    // lstat reports a symbolic link's own mode rather than its target's.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask keeps the permission, setuid, setgid and sticky bits; a regular file of mode
    // 0100644 gives 0644.
    return static_cast<int>(info.st_mode & 07777);
}

bool WriteTestPst(const QString& json, const QString& pst, const QStringList& options)
{
    return RunPstWriter(QStringList{TestDataPath(json), QStringLiteral("--out"), pst} + options);
}

QString WriteDamagedStore(const QString& folder, const QString& name, const QStringList& damage)
{
    const QString pst = folder + QLatin1Char('/') + name + QStringLiteral(".pst");
    QStringList options;
    // Each damage becomes its own option pair: {"a", "b"} gives --damage a --damage b.
    for (const QString& one : damage)
        options << QStringLiteral("--damage") << one;
    return WriteTestPst(QStringLiteral("damaged-store.json"), pst, options) ? pst : QString();
}

QString WritePstFromJson(const QString& folder, const QByteArray& json)
{
    const QString description = folder + QStringLiteral("/store.json");
    const QString pst = folder + QStringLiteral("/store.pst");
    QFile file(description);
    // A short write counts as a failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        ADD_FAILURE() << "cannot write " << description.toStdString();
        return {};
    }
    // The file is closed first so that the writer reads complete, flushed content.
    file.close();
    return RunPstWriter({description, QStringLiteral("--out"), pst}) ? pst : QString();
}

QByteArray PngBytes(const QColor& colour, const QSize& size)
{
    return PictureBytes(colour, size, "PNG");
}

QByteArray PictureBytes(const QColor& colour, const QSize& size, const char* format)
{
    // Format_RGB32 has no alpha channel, so any transparency in the colour is lost.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString PdfText(const QString& pdf)
{
    // The output file "-" sends the text to standard output.
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
}

QString Collapsed(const QString& text)
{
    // simplified() trims and turns each run of white space into one space; NFKC then folds
    // compatibility forms, such as the "ﬁ" ligature into "fi".
    return text.simplified().normalized(QString::NormalizationForm_KC);
}

PdfFacts ReadPdfFacts(const QString& pdf, bool layout)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    if (layout)
        arguments.prepend(QStringLiteral("-layout"));
    PdfFacts facts;
    facts.text = Collapsed(RunTool(QStringLiteral("pdftotext"), arguments));
    facts.pageSize = PdfInfoField(pdf, QStringLiteral("Page size"));
    return facts;
}

QList<WordBox> ReadWordBoxes(const QString& pdf)
{
    const QString xml = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                              QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // The statics are compiled once. The word pattern allows a minus sign because a word may start
    // above or left of its page.
    static const QRegularExpression kPage(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    static const QRegularExpression kWord(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<WordBox> words;
    // page works as a template: it carries the current page number and size into each word, and
    // since it starts at 0 and each <page> line increments it, the first page is 1.
    WordBox page;
    for (const QString& line : xml.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = kPage.match(line); match.hasMatch()) {
            page.pageWidth = match.captured(1).toDouble();
            page.pageHeight = match.captured(2).toDouble();
            ++page.page;
        } else if (const QRegularExpressionMatch word = kWord.match(line); word.hasMatch()) {
            // The word text is taken as it stands in the markup, with no entity decoding.
            WordBox box = page;
            box.text = word.captured(5);
            box.xMin = word.captured(1).toDouble();
            box.yMin = word.captured(2).toDouble();
            box.xMax = word.captured(3).toDouble();
            box.yMax = word.captured(4).toDouble();
            words.append(box);
        }
    }
    return words;
}

WordBox FindWord(const QList<WordBox>& words, const QString& text)
{
    for (const WordBox& word : words) {
        if (word.text == text)
            return word;
    }
    // The default box has page 0, which is how callers tell that nothing was found.
    return {};
}

PlacedWords ReadPlacedWords(const QString& pdf)
{
    PlacedWords placed;
    for (const WordBox& word : ReadWordBoxes(pdf)) {
        placed.words << word.text;
        // A word counts as outside when any edge leaves 0..width or 0..height; xMax 615 on a page
        // 612 wide gives "word (page 1)".
        if (word.xMin < 0 || word.yMin < 0 || word.xMax > word.pageWidth || word.yMax > word.pageHeight)
            placed.outside << QStringLiteral("%1 (page %2)").arg(word.text).arg(word.page);
    }
    return placed;
}

QStringList NotExactlyOnce(const QStringList& words, const QString& prefix, int count)
{
    QStringList wrong;
    for (int i = 1; i <= count; ++i) {
        const QString word = prefix + QString::number(i);
        // Both missing and repeated words are listed: prefix "M", count 3 and words {M1, M1, M3}
        // give "M1 x2" and "M2 x0".
        if (const qsizetype found = words.count(word); found != 1)
            wrong << QStringLiteral("%1 x%2").arg(word).arg(found);
    }
    return wrong;
}

TempSystemRoot::TempSystemRoot()
{
    // Presence is stored separately because qgetenv returns the same empty array for an unset
    // variable and for an empty one.
    m_hadPrevious = qEnvironmentVariableIsSet("PAGEVANE_SYSTEM_ROOT");
    m_previous = qgetenv("PAGEVANE_SYSTEM_ROOT");
    // m_dir, a member, is already made when the body runs, so the path exists before anything
    // reads the variable.
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(m_dir.path()));
}

TempSystemRoot::~TempSystemRoot()
{
    if (m_hadPrevious)
        qputenv("PAGEVANE_SYSTEM_ROOT", m_previous);
    else
        qunsetenv("PAGEVANE_SYSTEM_ROOT");
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QString& value)
    : m_name(name),
      m_had(qEnvironmentVariableIsSet(name)),
      m_previous(qgetenv(name))
{
    // A null QString removes the variable, while an empty but non-null one sets it to "".
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, QFile::encodeName(value));
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (m_had)
        qputenv(m_name, m_previous);
    else
        qunsetenv(m_name);
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // Holding the variable in an optional lets the destructor end it at a chosen moment.
    m_variable.emplace("TZ", QString::fromLatin1(zone));
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // reset() restores TZ first, so the following tzset() reads the old zone.
    m_variable.reset();
    tzset();
}

MessageScript::MessageScript(Reach reach) : m_processWide(reach == Reach::HandedAndProcessWide)
{
    // Only the process-wide reach installs the script, keeping the handler it replaces for the
    // destructor.
    if (m_processWide)
        m_previous = platform::SetMessageHandler(Handler());
}

platform::MessageHandler MessageScript::Handler()
{
    // The lambda captures this, so the handler must not be called after the script is gone.
    return [this](const platform::MessageRequest& request) { return Answer(request); };
}

int MessageScript::Answer(const platform::MessageRequest& request)
{
    // The lock lets boxes arrive from other threads while the test queues answers or reads them.
    std::lock_guard lock(m_lock);
    m_shown.push_back(request);
    // Queued answers are used first in, first out; once the queue is empty the defaults apply.
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // Only the button bits decide the default: Yes for a yes/no or yes/no/cancel question, OK for
    // any other box.
    const unsigned buttons = request.flags & platform::kButtonMask;
    const bool question = buttons == platform::MB_YESNO || buttons == platform::MB_YESNOCANCEL;
    return question ? int{platform::IDYES} : int{platform::IDOK};
}

MessageScript::~MessageScript()
{
    // Putting the saved handler back requires process-wide scripts to end in reverse order of
    // creation.
    if (m_processWide)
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
    // A copy is returned so the caller can read it without holding the lock.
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
    // Only the record is cleared; answers still queued stay queued.
    m_shown.clear();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        m_previousLimit = limit.rlim_cur;
        // Only the soft limit changes and the hard limit stays, so a value above the hard limit
        // makes setrlimit fail and leaves m_limited false.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    if (!m_limited)
        ADD_FAILURE() << "the file size limit cannot be set";
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    // The limits are read again so the hard limit is passed back unchanged.
    if (m_limited && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(m_previousLimit);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ADD_FAILURE() << "the file size limit cannot be lifted again";
    }
    // The signal handler is restored even when the limit could not be set.
    std::signal(SIGXFSZ, m_previousHandler);
}

namespace {

// Mounts a fresh tmpfs on `path`; only root with the right to mount can.
bool MountTmpfs(const QString& path, unsigned long flags, const char* options)
{
    // The user check skips the mount call for non-root users. MS_NOSUID and MS_NODEV are added to
    // every mount.
    return ::geteuid() == 0
           && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags | MS_NOSUID | MS_NODEV, options)
                  == 0;
}

// MNT_DETACH detaches the mount at once even while files in it are still open.
void Unmount(const QString& path)
{
    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

// The errno of making a file in `folder`, 0 when that worked (the file is removed again).
int ErrorOfMakingAFile(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    // O_EXCL makes a leftover "probe" file give EEXIST rather than 0.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(QString path) : m_path(std::move(path))
{
    // If root cannot mount, m_mounted stays false and the folder stays writable, so m_error
    // becomes 0.
    if (::geteuid() == 0)
        m_mounted = MountTmpfs(m_path, MS_RDONLY, "size=64k");
    else
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther);
    // The errno is measured after the folder has been arranged, so it is the real refusal that
    // later writes will meet.
    m_error = ErrorOfMakingAFile(m_path);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Unless a mount was made, the folder is left at mode 0700, whatever mode it had before.
    if (m_mounted)
        Unmount(m_path);
    else
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

SmallFileSystem::SmallFileSystem(QString path) : m_path(std::move(path))
{
    // 256 KiB is small enough for Fill() to exhaust quickly; a failed mount leaves Mounted()
    // false.
    m_mounted = MountTmpfs(m_path, 0, "size=256k,mode=0755");
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        Unmount(m_path);
}

bool SmallFileSystem::Fill()
{
    QFile filler(m_path + QStringLiteral("/filler"));
    // Unbuffered makes each write reach the file system, so the first refused block shows as a
    // failed write.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // Writing repeats in 4096-byte blocks until a write is short or fails.
    while (filler.write(block) == block.size()) {}
    // tmpfs hands out whole pages: once a page-sized write fails, nothing more fits.
    return filler.error() == QFileDevice::ResourceError;
}

}  // namespace testing_support
