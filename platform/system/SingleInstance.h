#pragma once
// One running copy per system root: a named lock (the mutex "VXQRM") and a probe ("COMMDLG_FIND")
// through which a second copy asks the first to come forward. The lock and the probe's socket
// live in the temporary folder and are named after the system root, so copies that use
// different roots (tests) do not see each other. GUI thread only.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim { Owner, AlreadyRunning };

    // `mutexName` and `probeName` name the lock and the probe message.
    SingleInstance(QString mutexName, QString probeName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. AlreadyRunning when another live process holds it.
    Claim Acquire();

    // Owner only: starts answering probes. `answer` is called on the GUI thread for each probe
    // and returns the number sent back (the main window answers with the probe's own number).
    bool Listen(std::function<quint32()> answer);

    // Second copy: sends the probe to the running copy and waits at most `timeoutMs` for its
    // answer. Returns true when the answer equals ProbeMessage().
    bool ProbeRunningInstance(int timeoutMs) const;

    // The number registered for the probe's name (stable for the name).
    quint32 ProbeMessage() const;

    QString LockPath() const;
    QString ServerName() const;

private:
    void AnswerPendingProbes();

    QString m_mutexName;
    QString m_probeName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<quint32()> m_answer;
};

}  // namespace platform
