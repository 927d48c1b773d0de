#include "platform/system/SingleInstance.h"

#include "platform/system/SystemPaths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace platform {
namespace {

// Registered window messages are numbered from 0xC000 upwards; ours derive from the name.
quint32 RegisteredMessage(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    const auto low = static_cast<quint32>(static_cast<unsigned char>(digest.at(0))) |
                     (static_cast<quint32>(static_cast<unsigned char>(digest.at(1))) << 8);
    return 0xC000u + (low % 0x3FFFu);
}

QString RootTag()
{
    const QByteArray digest =
        QCryptographicHash::hash(SystemRoot().toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(QString mutexName, QString probeName, QObject* parent)
    : QObject(parent), m_mutexName(std::move(mutexName)), m_probeName(std::move(probeName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath() const
{
    return SystemRoot() + QLatin1Char('/') + m_mutexName + QStringLiteral(".lock");
}

QString SingleInstance::ServerName() const
{
    return QStringLiteral("pagevane-%1-%2-%3")
        .arg(QString::number(::getuid()), RootTag(), m_probeName);
}

quint32 SingleInstance::ProbeMessage() const
{
    return RegisteredMessage(m_probeName);
}

SingleInstance::Claim SingleInstance::Acquire()
{
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock left by a crashed copy is stale: QLockFile takes it over when its process is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Claim::Owner;
    return m_lock->error() == QLockFile::LockFailedError ? Claim::AlreadyRunning : Claim::Owner;
}

bool SingleInstance::Listen(std::function<quint32()> answer)
{
    m_answer = std::move(answer);
    m_server = new QLocalServer(this);
    QLocalServer::removeServer(ServerName());
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::AnswerPendingProbes);
    return m_server->listen(ServerName());
}

void SingleInstance::AnswerPendingProbes()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
    if (!socket.waitForConnected(timeoutMs))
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
