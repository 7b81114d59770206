#include "frontend/qt/given_paths_handover.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace chronak::qt {

namespace {

// A message longer than any list of paths a start could be given is no message of the program's.
constexpr qsizetype kLongestMessage = qsizetype{16} << 20;
constexpr char kTaken[] = "taken";

}  // namespace

// The toolkit puts the socket in the temporary folder, for the user alone to open.
QString UserServerName()
{
    return QStringLiteral("chronak-given-paths-%1").arg(::getuid());
}

std::string GivenPathsMessage(const std::vector<std::string>& paths)
{
    std::string message;
    for (const std::string& path : paths) {
        if (!path.empty() && path.find('\0') == std::string::npos) {
            message += path;
            message += '\0';
        }
    }
    message += '\0';
    return message;
}

bool ParseGivenPathsMessage(const std::string& buffer, std::vector<std::string>& paths)
{
    paths.clear();
    std::size_t start = 0;
    while (start < buffer.size()) {
        const std::size_t end = buffer.find('\0', start);
        if (end == std::string::npos) {
            return false;
        }
        if (end == start) {
            return true;  // the empty path that ends the message
        }
        paths.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return false;
}

CGivenPathsHandover::CGivenPathsHandover(QString name)
    : m_name(std::move(name)), m_lock(std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock"))))
{
    m_lock->setStaleLockTime(30000);
    if (!m_lock->tryLock(30000)) {
        m_lock.reset();  // a start that hangs holds no other up for good
    }
}

CGivenPathsHandover::~CGivenPathsHandover() = default;

bool CGivenPathsHandover::HandToRunningDialog(const std::vector<std::string>& paths)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(2000)) {
        return false;
    }
    const std::string message = GivenPathsMessage(paths);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(10000)) {
        return false;
    }
    // A dialog in the middle of a run answers once the run lets its events through.
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof kTaken - 1) && socket.waitForReadyRead(30000)) {
        answer += socket.readAll();
    }
    return answer == kTaken;
}

void CGivenPathsHandover::Listen(Receiver receive)
{
    m_receive = std::move(receive);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that ended without closing it: no dialog answered on it above.
    QLocalServer::removeServer(m_name);
    if (m_server.listen(m_name)) {
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Read(socket); });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                Read(socket);
            }
        });
    }
    m_lock.reset();
}

void CGivenPathsHandover::Read(QLocalSocket* socket)
{
    // What another process sent: a whole message, or it waits for more; beyond any real one it
    // is dropped.
    if (socket->bytesAvailable() > kLongestMessage) {
        socket->abort();
        return;
    }
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    std::vector<std::string> paths;
    if (!ParseGivenPathsMessage(pending.toStdString(), paths)) {
        return;
    }
    socket->readAll();
    m_receive(paths);
    socket->write(kTaken, sizeof kTaken - 1);
    socket->flush();
}

}  // namespace chronak::qt
