#pragma once
// One instance of Ghostscript's library, kept for many jobs: it starts with its options and its
// output going nowhere (/dev/null), and for each job it is pointed at the job's output file,
// runs the job's file and is pointed back at nowhere, which completes that output. With -dSAFER
// it may read only the job's file and write only its output, each for the length of the job.
//
// What Ghostscript writes to its standard output is dropped; what it writes to its standard
// error is kept (the last 16 kB) for the caller to report. With PAGEVANE_COMPANION_VERBOSE set,
// every start is told on standard error.
#include "platform/companion/GhostscriptLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::companion {

class GhostscriptInstance {
public:
    GhostscriptInstance() = default;
    ~GhostscriptInstance();
    GhostscriptInstance(const GhostscriptInstance&) = delete;
    GhostscriptInstance& operator=(const GhostscriptInstance&) = delete;

    // Loads the library (once for one library; another one ends the running instance first).
    // False, with the reason in Problem(), when it is no Ghostscript.
    bool Load(const QString& library);
    QString Problem() const { return m_gs.Problem(); }

    // Starts the instance with `arguments` (the program name first, no input file): Ghostscript's
    // code, 0 when it started.
    int Start(const QStringList& arguments);
    bool IsRunning() const { return m_instance != nullptr; }
    // The arguments the running instance was started with.
    QStringList Arguments() const { return m_arguments; }
    // Converts the file `input` into `output`: Ghostscript's code, 0 when it went well. A job
    // that ends the interpreter ("quit") ends the instance too.
    int Run(const QString& input, const QString& output);
    // Runs `arguments` (with inputs of their own) in an instance started for them alone.
    int RunOnce(const QStringList& arguments);
    // Ends the instance properly (which removes its scratch files).
    void End();

    // How many instances have been started.
    int Starts() const { return m_starts; }
    QByteArray Messages() const { return m_messages; }
    void ClearMessages() { m_messages.clear(); }

private:
    int RunString(const QByteArray& text);
    int Exit();

    static int OnOutput(void* self, const char* text, int length);
    static int OnErrorOutput(void* self, const char* text, int length);
    static int OnInput(void* self, char* buffer, int length);

    GhostscriptLibrary m_gs;
    QString m_library;
    QStringList m_arguments;
    void* m_instance = nullptr;
    bool m_quit = false;  // the interpreter has ended ("quit")
    int m_starts = 0;
    QByteArray m_messages;
};

}  // namespace platform::companion
