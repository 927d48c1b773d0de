/*
 * Reads jobs from standard input and writes each job's bytes to a fresh file. A job is either all
 * of the input, or a header line with the parameters' length followed by data lines, each followed
 * by that many bytes, and an end line. Fill does the only read of standard input, so bytes read
 * ahead for one call wait in m_buffer for the next.
 */
#include "platform/companion/JobStream.h"

#include "platform/companion/TerminationCleanup.h"
#include "platform/monitor/MonitorInterface.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::companion {
namespace {

constexpr qsizetype kChunk = 64 * 1024;
// A header line longer than this is no header of ours.
constexpr qsizetype kLongestLine = 64;
// Parameters longer than this are refused (a path, with room).
constexpr qsizetype kLongestParameters = 64 * 1024;

// A job file for writing: created anew, the owner's only, never through a link.
int CreateJobFile(const QString& path)
{
    // Unlinking first replaces a leftover file or link, and O_EXCL with O_NOFOLLOW then makes the
    // open fail rather than reuse one that reappears.
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
}

bool WriteAll(int descriptor, const char* data, qsizetype size)
{
    while (size > 0) {
        // A short write is continued and an interrupted one retried, while an error or a zero-byte
        // write gives false.
        const ssize_t wrote = ::write(descriptor, data, static_cast<size_t>(size));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

// A header line "<word> <number>": the number, or -1.
qsizetype NumberAfter(const QByteArray& line, const char* word)
{
    const QByteArray prefix = QByteArray(word) + ' ';
    if (!line.startsWith(prefix))
        return -1;
    bool ok = false;
    // For word W, "W 12" gives 12, while "W -3", "W 12x" or "W" alone give -1.
    const qlonglong number = line.mid(prefix.size()).toLongLong(&ok);
    return ok && number >= 0 ? static_cast<qsizetype>(number) : -1;
}

}  // namespace

JobStream::JobStream(int wake) : m_wake(wake)
{
}

void JobStream::Offer()
{
    bool ok = false;
    const int descriptor = qEnvironmentVariableIntValue(PV_ANSWER_VARIABLE, &ok);
    if (!ok || descriptor <= STDERR_FILENO)
        return;
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    m_answers = descriptor;
    Answer(PV_STREAM_OFFER);
}

// Reads until the buffer holds `wanted` bytes; false at the end of input or when woken.
bool JobStream::Fill(qsizetype wanted)
{
    while (m_buffer.size() < wanted) {
        // Checked before each wait, so a signal that came earlier ends the read without blocking.
        if (m_ended || TerminationCleanup::TerminatedBy() != 0)
            return false;
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(ready, m_wake >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The wake descriptor wins even when input is also ready, and nothing is read then.
        if ((ready[1].revents & POLLIN) != 0)
            return false;
        const qsizetype before = m_buffer.size();
        // The read asks for at least a chunk, or all that is still missing. With 10 bytes held and
        // 100000 wanted, room is 99990, and a short read just loops.
        const qsizetype room = std::max(kChunk, wanted - before);
        m_buffer.resize(before + room);
        const ssize_t got = ::read(STDIN_FILENO, m_buffer.data() + before,
                                   static_cast<size_t>(room));
        m_buffer.resize(before + std::max<ssize_t>(got, 0));
        // Zero bytes means the end of input. EAGAIN and EINTR are retried, and any other error
        // ends the input too.
        if (got == 0)
            m_ended = true;
        else if (got < 0 && errno != EINTR && errno != EAGAIN)
            m_ended = true;
    }
    return true;
}

bool JobStream::WaitForInput()
{
    return Fill(1);
}

bool JobStream::IsStream()
{
    const QByteArray header = QByteArray(PV_JOB_HEADER) + ' ';
    // When the bytes so far are a prefix of the header, more are read until its whole length is
    // there. Bytes that already differ are not waited on.
    if (!m_buffer.isEmpty() && header.startsWith(m_buffer.left(header.size())))
        Fill(header.size());
    return m_buffer.startsWith(header);
}

bool JobStream::ReadLine(QByteArray* line)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            *line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return true;
        }
        // A line with no newline that grows past kLongestLine is refused, so input that is not a
        // header is not buffered without end.
        if (m_buffer.size() > kLongestLine || !Fill(m_buffer.size() + 1))
            return false;
    }
}

bool JobStream::NextJob(QString* parameters)
{
    QByteArray line;
    if (!ReadLine(&line))
        return false;
    const qsizetype length = NumberAfter(line, PV_JOB_HEADER);
    // The parameters must fit kLongestParameters and arrive in full before they are taken.
    if (length < 0 || length > kLongestParameters || !Fill(length))
        return false;
    *parameters = QString::fromUtf8(m_buffer.left(length));
    m_buffer.remove(0, length);
    return true;
}

bool JobStream::ReadJob(const QString& path)
{
    int file = path.isEmpty() ? -1 : CreateJobFile(path);
    bool written = path.isEmpty() || file >= 0;
    if (file >= 0)
        TerminationCleanup::Keep(TerminationCleanup::Input, path);
    bool whole = false;
    for (QByteArray line; ReadLine(&line);) {
        if (line == PV_JOB_END) {
            whole = true;
            break;
        }
        qsizetype left = NumberAfter(line, PV_JOB_DATA);
        // Any line other than a data line or the end mark stops the job as broken.
        if (left < 0)
            break;
        while (left > 0) {
            if (m_buffer.isEmpty() && !Fill(1))
                break;
            const qsizetype piece = std::min(left, m_buffer.size());
            // A failed write only marks the job. Its bytes are still consumed, so the stream stays
            // aligned with the next header.
            if (file >= 0 && !WriteAll(file, m_buffer.constData(), piece))
                written = false;
            m_buffer.remove(0, piece);
            left -= piece;
        }
        if (left > 0)
            break;
    }
    if (file >= 0 && ::close(file) != 0)
        written = false;
    return whole && written;
}

bool JobStream::ReadPlainJob(const QString& path)
{
    const int file = CreateJobFile(path);
    if (file < 0)
        return false;
    TerminationCleanup::Keep(TerminationCleanup::Input, path);
    bool written = true;
    for (;;) {
        // WriteAll is called first, so writing goes on after a failure while the input is drained.
        written = WriteAll(file, m_buffer.constData(), m_buffer.size()) && written;
        m_buffer.clear();
        if (!Fill(1))
            break;
    }
    // A job cut short by a signal is reported as not written.
    return ::close(file) == 0 && written && TerminationCleanup::TerminatedBy() == 0;
}

void JobStream::AnswerDone()
{
    Answer(PV_JOB_DONE);
}

void JobStream::AnswerFailed(const QString& reason)
{
    // simplified() turns newlines in the reason into spaces, so the answer stays one line.
    Answer(QByteArray(PV_JOB_FAILED) + ' ' + reason.simplified().toUtf8());
}

void JobStream::Answer(const QByteArray& line)
{
    if (m_answers < 0)
        return;
    const QByteArray text = line + '\n';
    if (!WriteAll(m_answers, text.constData(), text.size()))
        std::fprintf(stderr, "zirir: cannot answer the port monitor: %s\n", std::strerror(errno));
}

}  // namespace platform::companion
