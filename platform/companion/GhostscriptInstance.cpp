/*
 * Drives one Ghostscript library instance through the loaded function table. Start and Load end
 * any running instance before they proceed. Start creates the instance with UTF-8 arguments and
 * hooks its standard streams. Run points the output device at a job's file, runs the input, then
 * points the device back at the null device so that the file is completed. m_quit records that the
 * interpreter executed quit: after that, RunString does nothing and Run ends the instance.
 */
#include "platform/companion/GhostscriptInstance.h"

#include <QFile>

#include <cstdio>
#include <vector>

namespace platform::companion {
namespace {

// Where Ghostscript writes between jobs: its output device needs an output file to be open,
// and nothing is written there that anyone reads.
const QByteArray kNowhere = "/dev/null";
// How much of what Ghostscript says is kept for a failure's report.
constexpr qsizetype kMessagesKept = 16 * 1024;

// A PostScript string holding these bytes, every byte written as an octal escape.
QByteArray PostScriptString(const QByteArray& bytes)
{
    // Each byte becomes a three-digit octal escape, so parentheses, backslashes and non-ASCII
    // bytes in a path cannot end or alter the string. For example, the bytes "a(" give (\141\050).
    QByteArray text = "(";
    for (char byte : bytes)
        text += '\\'
                + QByteArray::number(static_cast<unsigned char>(byte), 8).rightJustified(3, '0');
    return text + ')';
}

QByteArray SetOutputFile(const QByteArray& path)
{
    return "<< /OutputFile " + PostScriptString(path) + " >> setpagedevice";
}

}  // namespace

GhostscriptInstance::~GhostscriptInstance()
{
    End();
}

bool GhostscriptInstance::Load(const QString& library)
{
    // Loading the same library again keeps the instance running. m_library changes only after a
    // successful load.
    if (library != m_library)
        End();
    if (!m_gs.Load(library))
        return false;
    m_library = library;
    return true;
}

int GhostscriptInstance::Start(const QStringList& arguments)
{
    End();
    // argv points into these UTF-8 copies, so they must outlive the initWithArgs call. argv is
    // ended by a null pointer.
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    m_instance = nullptr;
    // This object becomes the caller handle that the stream callbacks cast back to reach
    // m_messages.
    int code = m_gs.newInstance(&m_instance, this);
    if (code < 0) {
        m_instance = nullptr;
        return code;
    }
    ++m_starts;
    m_arguments = arguments;
    m_quit = false;
    if (qEnvironmentVariableIsSet("PAGEVANE_COMPANION_VERBOSE"))
        std::fprintf(stderr, "zirir: Ghostscript started (%d in this process)\n", m_starts);
    if (m_gs.setStdio != nullptr)
        m_gs.setStdio(m_instance, OnInput, OnOutput, OnErrorOutput);
    code = m_gs.setArgEncoding(m_instance, GhostscriptLibrary::kArgEncodingUtf8);
    if (code == 0)
        code = m_gs.initWithArgs(m_instance, static_cast<int>(arguments.size()), argv.data());
    // A quit during start-up counts as success, but the interpreter is marked as ended, so later
    // strings are skipped.
    if (code == GhostscriptLibrary::kErrorQuit) {
        m_quit = true;
        return 0;
    }
    return code;
}

int GhostscriptInstance::Run(const QString& input, const QString& output)
{
    if (m_instance == nullptr)
        return -1;
    const QByteArray inputName = QFile::encodeName(input);
    const QByteArray outputName = QFile::encodeName(output);
    // The read and write permissions last only for this job. After a quit the instance has been
    // deleted, so there is nothing left to remove them from.
    const bool permit = m_gs.CanPermitPaths();
    if (permit) {
        m_gs.addControlPath(m_instance, GhostscriptLibrary::kPermitFileReading,
                            inputName.constData());
        m_gs.addControlPath(m_instance, GhostscriptLibrary::kPermitFileWriting,
                            outputName.constData());
    }
    // The input runs only if the output was set. The switch to the null device runs regardless, so
    // a failed job still closes its output. The first nonzero code is the one returned.
    int code = RunString(SetOutputFile(outputName));
    if (code == 0)
        code = RunString(PostScriptString(inputName) + " run");
    const int closed = RunString(SetOutputFile(kNowhere));
    code = code != 0 ? code : closed;
    if (m_quit) {  // the job ended the interpreter: ending the instance completes the output
        const int exitCode = Exit();
        code = code != 0 ? code : exitCode;
    } else if (permit) {
        m_gs.removeControlPath(m_instance, GhostscriptLibrary::kPermitFileReading,
                               inputName.constData());
        m_gs.removeControlPath(m_instance, GhostscriptLibrary::kPermitFileWriting,
                               outputName.constData());
    }
    return code;
}

int GhostscriptInstance::RunOnce(const QStringList& arguments)
{
    const int code = Start(arguments);
    const int exitCode = Exit();
    m_arguments.clear();
    return code != 0 ? code : exitCode;
}

int GhostscriptInstance::RunString(const QByteArray& text)
{
    // Without an instance, or after a quit, this returns 0. A quit returns Ghostscript's exit code
    // instead of the quit error.
    if (m_instance == nullptr || m_quit)
        return 0;
    int exitCode = 0;
    const int code = m_gs.runString(m_instance, text.constData(), 0, &exitCode);
    if (code == GhostscriptLibrary::kErrorQuit) {
        m_quit = true;
        return exitCode;
    }
    return code;
}

// Ends the instance; Ghostscript's code of the end (0 when it went well, the output completed).
int GhostscriptInstance::Exit()
{
    if (m_instance == nullptr)
        return 0;
    // The instance must be exited before it is deleted, and the handle is cleared so that a second
    // Exit returns 0.
    const int code = m_gs.exit(m_instance);
    m_gs.deleteInstance(m_instance);
    m_instance = nullptr;
    return code;
}

void GhostscriptInstance::End()
{
    Exit();
    m_arguments.clear();
}

int GhostscriptInstance::OnOutput(void*, const char*, int length)
{
    return length;
}

int GhostscriptInstance::OnErrorOutput(void* self, const char* text, int length)
{
    QByteArray& messages = static_cast<GhostscriptInstance*>(self)->m_messages;
    messages.append(text, length);
    // Only the newest 16 KiB are kept. For example, a 100-byte message added to 16 KiB already
    // held drops the oldest 100 bytes.
    if (messages.size() > kMessagesKept)
        messages.remove(0, messages.size() - kMessagesKept);
    return length;
}

int GhostscriptInstance::OnInput(void*, char*, int)
{
    return 0;  // Ghostscript reads nothing from the companion's own input, which is the monitor's
}

}  // namespace platform::companion
