#pragma once
// One running copy per system root: a named lock (the mutex "VXQRM") and a probe ("COMMDLG_FIND")
// through which a second copy asks the first to come forward. The lock file and the probe's
// socket both live in the system root ("<root>/VXQRM.lock", "<root>/COMMDLG_FIND.socket"): copies
// on one root find each other whatever their temporary folders (#14), copies on two roots do
// not, and only who may enter the root (its owner: the root is made with mode 0700) can take or
// answer either name. Both ends of a probe also check that the other end runs as the same user.
// A root whose path is too long for a socket (about 85 characters) still has its lock; only the
// probe is then missing. GUI thread only.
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
    enum class Claim {
        Owner,
        AlreadyRunning,
        // The lock file cannot be made (a full disk, a read-only root, ...): nothing can tell
        // whether another copy runs, so none may start (#23). LockFailure() says why.
        Unavailable,
    };

    // `mutexName` and `probeName` name the lock and the probe message.
    SingleInstance(QString mutexName, QString probeName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. AlreadyRunning when another live process holds it.
    Claim Acquire();
    // After Unavailable: the system's reason ("No space left on device").
    QString LockFailure() const { return m_lockFailure; }

    // Owner only: starts answering probes. `answer` is called on the GUI thread for each probe
    // and returns the number sent back (the main window answers with the probe's own number).
    bool Listen(std::function<quint32()> answer);

    // Second copy: sends the probe to the running copy and waits at most `timeoutMs` for its
    // answer. Returns true when the answer equals ProbeMessage().
    bool ProbeRunningInstance(int timeoutMs) const;

    // The number registered for the probe's name (stable for the name).
    quint32 ProbeMessage() const;

    QString LockPath() const;
    // The probe socket's path.
    QString ServerName() const;

private:
    void AnswerPendingProbes();

    QString m_mutexName;
    QString m_probeName;
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockFailure;
    QLocalServer* m_server = nullptr;
    std::function<quint32()> m_answer;
};

}  // namespace platform
