#include "platform/system/SingleInstance.h"

#include "platform/system/SystemPaths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Registered window messages are numbered from 0xC000 upwards; ours derive from the name.
quint32 RegisteredMessage(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    const auto low = static_cast<quint32>(static_cast<unsigned char>(digest.at(0)))
                     | (static_cast<quint32>(static_cast<unsigned char>(digest.at(1))) << 8);
    return 0xC000u + (low % 0x3FFFu);
}

// True when the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && size == sizeof peer && peer.uid == ::getuid();
}

// Why a file such as the lock cannot be made at `path`, which QLockFile does not tell: a file of
// the lock's size is made beside it and removed again, and its failure is the reason.
QString WhyNoFileCanBeMade(const QString& path)
{
    const QByteArray probe = QFile::encodeName(path + QStringLiteral(".%1.probe").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0)
        return qt_error_string(errno);
    // As much as the lock holds: its process, program and host.
    const QByteArray bytes(256, '\n');
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t written = ::write(fd, bytes.constData() + done,
                                        static_cast<size_t>(bytes.size() - done));
        if (written > 0)
            done += written;
        else if (written == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(probe.constData());
    return error != 0 ? qt_error_string(error) : QStringLiteral("the lock file cannot be written");
}

}  // namespace

SingleInstance::SingleInstance(QString mutexName, QString probeName, QObject* parent)
    : QObject(parent),
      m_mutexName(std::move(mutexName)),
      m_probeName(std::move(probeName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath() const
{
    return SystemRoot() + QLatin1Char('/') + m_mutexName + QStringLiteral(".lock");
}

QString SingleInstance::ServerName() const
{
    return SystemRoot() + QLatin1Char('/') + m_probeName + QStringLiteral(".socket");
}

quint32 SingleInstance::ProbeMessage() const
{
    return RegisteredMessage(m_probeName);
}

SingleInstance::Claim SingleInstance::Acquire()
{
    // A root that cannot be made is reported by the start-up step that needs it next.
    CreateSystemRoot();
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock left by a crashed copy is stale: QLockFile takes it over when its process is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Claim::Owner;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Claim::AlreadyRunning;
    m_lockFailure = WhyNoFileCanBeMade(LockPath());
    return Claim::Unavailable;
}

bool SingleInstance::Listen(std::function<quint32()> answer)
{
    m_answer = std::move(answer);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's owner gets here: a socket left at the path is a crashed copy's.
    QLocalServer::removeServer(ServerName());
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::AnswerPendingProbes);
    if (m_server->listen(ServerName()))
        return true;
    // The lock still keeps a second copy out; it only cannot bring this one forward.
    qWarning().noquote() << "cannot answer probes at" << ServerName() << ":"
                         << m_server->errorString();
    return false;
}

void SingleInstance::AnswerPendingProbes()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QDataStream in(socket);
            quint32 message = 0;
            in >> message;
            if (in.status() != QDataStream::Ok || message != ProbeMessage())
                return;
            QDataStream out(socket);
            out << (m_answer ? m_answer() : quint32{0});
            socket->flush();
        });
    }
}

bool SingleInstance::ProbeRunningInstance(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs) || !PeerIsThisUser(socket))
        return false;
    QDataStream out(&socket);
    out << ProbeMessage();
    socket.flush();
    const int left = timeoutMs - static_cast<int>(clock.elapsed());
    if (left <= 0 || !socket.waitForReadyRead(left))
        return false;
    QDataStream in(&socket);
    quint32 reply = 0;
    in >> reply;
    return in.status() == QDataStream::Ok && reply == ProbeMessage();
}

}  // namespace platform
