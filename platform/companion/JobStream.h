#pragma once
// The companion's side of the port monitor (MonitorInterface.h): the jobs that arrive on
// standard input, plain or streamed, and the answers.
//
// A plain job is the whole of standard input. A streamed job is a header with its parameters
// (the argument file), its bytes in pieces and an end mark. Either way the job's bytes are
// written to a file (mode 0600) before anything converts them, and the answer descriptor the
// monitor names gets the stream offer at the start and one answer per streamed job.
//
// Reading waits in poll() together with a wake descriptor (the termination handler's), so that
// a signal ends the wait.
#include <QByteArray>
#include <QString>

namespace platform::companion {

class JobStream {
public:
    // `wake`: a descriptor that becomes readable when the wait must end (-1: none).
    explicit JobStream(int wake);

    // Tells the monitor, through the descriptor it names in the environment, that this command
    // takes streams of jobs; the descriptor is kept for the answers.
    void Offer();
    // Waits for the first bytes of input. False when the input ends without a byte or the wait
    // was woken.
    bool WaitForInput();
    // True when the input is a stream of jobs (its first bytes are a job header).
    bool IsStream();

    // Streamed jobs: waits for the next header; false at the end of input, when woken, or when
    // the input is not a well-formed stream. `parameters` gets the job's parameters.
    bool NextJob(QString* parameters);
    // Writes the bytes of the job whose header was read last, up to its end mark, to `path`
    // (created anew, mode 0600, never through a link); with an empty path they are read and
    // dropped. False when the input breaks off or the file cannot be written (the bytes are read
    // all the same, so that the next job can follow).
    bool ReadJob(const QString& path);
    // A plain job: writes the whole input to `path`. False when it cannot.
    bool ReadPlainJob(const QString& path);

    void AnswerDone();
    void AnswerFailed(const QString& reason);

private:
    bool Fill(qsizetype wanted);
    bool ReadLine(QByteArray* line);
    void Answer(const QByteArray& line);

    int m_wake;
    int m_answers = -1;
    QByteArray m_buffer;  // read and not yet used
    bool m_ended = false;
};

}  // namespace platform::companion
