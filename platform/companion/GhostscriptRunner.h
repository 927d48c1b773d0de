#pragma once
// Runs Ghostscript in this process through its library (the library the argument file names),
// with the job on standard input.
//
// Ghostscript's start-up takes most of a job's time, so the companion gets it done before the
// job arrives: it starts Ghostscript with the argument file's options, its output going nowhere
// for now, and then waits for the job's first byte. When the job comes it reads the argument
// file again and starts Ghostscript anew if the file has changed meanwhile. Only then does the
// output go to a partial file beside the output file ("<output>.part<pid>"), which becomes the
// output when Ghostscript succeeded and the file passes the structure check; a job that asks
// for encryption is first written encrypted to "<output>.part<pid>.aes" (OutputFinisher). The
// output file gets mode 0600. On a failure, or when the process is terminated, the partial
// files are removed, so a failed job never leaves a finished-looking output behind. An
// argument file with inputs of its own besides the job ("-") is run the plain way, after the
// job has arrived.
//
// The port monitor may start the companion ahead of a job (OfferStandby tells it that the
// companion waits for its job) and end it unused; a job with no byte at all has nothing to
// convert and fails.
#include "platform/companion/ArgumentFile.h"
#include "platform/companion/GhostscriptLibrary.h"

#include <QByteArray>
#include <QString>

namespace platform::companion {

class GhostscriptRunner {
public:
    enum Result {
        Done = 0,
        NoArguments = 2,
        NoLibrary = 3,
        GhostscriptFailed = 4,
        NoJob = 5,
        DamagedOutput = 6,
        EncryptionFailed = 7,
    };

    explicit GhostscriptRunner(QString argumentPath);
    ~GhostscriptRunner();
    GhostscriptRunner(const GhostscriptRunner&) = delete;
    GhostscriptRunner& operator=(const GhostscriptRunner&) = delete;

    // Starts Ghostscript from the argument file as it is now, when the file allows it.
    void Prepare();
    // Waits for the job on standard input; false when the input ends without a byte or the
    // process is asked to end (TerminatedBy).
    static bool WaitForJob();
    // Converts the job; the result is the process exit code.
    Result Convert();

    // SIGTERM, SIGINT or SIGHUP during a conversion remove the partial output and end the
    // process at once; before it they end the wait for the job (Ghostscript is then ended
    // properly, which removes its scratch files).
    static void InstallTerminationCleanup();
    // The signal that ended the wait for the job, or 0.
    static int TerminatedBy();
    // Tells the port monitor that started this process, through the descriptor it names in the
    // environment, that this command can be started before its job.
    static void OfferStandby();

private:
    bool ReadArgumentFile(QByteArray* bytes) const;
    Result Start(const QByteArray& bytes);
    int StartInstance(const QStringList& arguments);
    Result RunPrepared();
    Result RunNow();
    int RunString(const QByteArray& text);
    void UsePartialOutput();
    Result Finish(int code);
    Result PutOutputInPlace();
    void EndInstance();

    QString m_argumentPath;
    QByteArray m_startedWith;  // the argument file the running instance was started from
    ArgumentFile m_arguments;
    GhostscriptLibrary m_gs;
    void* m_instance = nullptr;
    int m_startCode = 0;
    QString m_partial;
    QString m_encrypted;
};

}  // namespace platform::companion
