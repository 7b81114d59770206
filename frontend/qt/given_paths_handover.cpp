#include "frontend/qt/given_paths_handover.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace chronak::qt {

namespace {

// A message longer than any list of paths a start could be given is no message of the program's.
constexpr std::size_t kLongestMessage = std::size_t{16} << 20;
// The dialog's answer once a message is whole, and the start's word that it is to take the
// paths: a start that gave up waiting never says it, so its paths end in one dialog only.
constexpr char kReady = 'r';
constexpr char kTake = 't';
// The lock is held only between a look at the socket and the listening on it.
constexpr std::chrono::seconds kLockTime{10};

bool PrivateFolder(const std::string& folder)
{
    struct stat status {};
    return !folder.empty() && folder[0] == '/' && ::lstat(folder.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

EntryIdentity IdentityOf(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true, status.st_dev, status.st_ino, status.st_ctim};
}

bool Address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    return true;
}

// The user id of the process at the other end of a connected socket.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The lock of the place, waited for at most the time given. The kernel lets it go with the
// process, so none is left behind; a waiter wakes when a holder closes the file.
class PlaceLock {
public:
    PlaceLock(const std::string& path, std::chrono::milliseconds wait)
        : m_file(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600))
    {
        if (m_file.get() < 0) {
            return;
        }
        const Descriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        // Without a watch the lock is looked at again in short steps.
        const bool watched = watch.get() >= 0 && ::inotify_add_watch(watch.get(), path.c_str(), IN_CLOSE) >= 0;
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (errno != EWOULDBLOCK || left.count() <= 0) {
                return;
            }
            pollfd ready{watch.get(), POLLIN, 0};
            if (::poll(&ready, watched ? 1 : 0, watched ? static_cast<int>(left.count()) + 1 : 10) > 0) {
                char events[4096];
                while (::read(watch.get(), events, sizeof events) > 0) {
                }
            }
        }
    }
    bool Held() const { return m_held; }

private:
    Descriptor m_file;
    bool m_held = false;
};

void SetTimeout(int fd, int option, std::chrono::milliseconds time)
{
    const timeval value{static_cast<time_t>(time.count() / 1000), static_cast<suseconds_t>(time.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

enum class Exchange { Taken, NoDialog, NotTaken };

// One start's handing over to the dialog at the socket: the message, the dialog's answer that
// it is whole, and the word to take it.
Exchange HandOver(const std::string& socketPath, const std::string& message, std::chrono::milliseconds answerTime)
{
    sockaddr_un address;
    if (!Address(socketPath, address)) {
        return Exchange::NotTaken;
    }
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return Exchange::NotTaken;
    }
    // A dialog whose queue of waiting starts is full lets this one wait in connect, as long as
    // the time to send allows.
    SetTimeout(fd.get(), SO_SNDTIMEO, answerTime);
    SetTimeout(fd.get(), SO_RCVTIMEO, answerTime);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return errno == ENOENT || errno == ECONNREFUSED ? Exchange::NoDialog : Exchange::NotTaken;
    }
    if (!PeerIsThisUser(fd.get())) {
        return Exchange::NotTaken;
    }
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t part = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (part <= 0) {
            if (part < 0 && errno == EINTR) {
                continue;
            }
            return Exchange::NotTaken;
        }
        sent += static_cast<std::size_t>(part);
    }
    char answer = 0;
    ssize_t read = 0;
    do {
        read = ::recv(fd.get(), &answer, 1, 0);
    } while (read < 0 && errno == EINTR);
    if (read != 1 || answer != kReady) {
        return Exchange::NotTaken;
    }
    return ::send(fd.get(), &kTake, 1, MSG_NOSIGNAL) == 1 ? Exchange::Taken : Exchange::NotTaken;
}

// The length of the whole message at the start of buffer, with its paths; none while it is not
// whole.
std::optional<std::size_t> WholeMessage(const std::string& buffer, std::vector<std::string>& paths)
{
    paths.clear();
    std::size_t start = 0;
    while (start < buffer.size()) {
        const std::size_t end = buffer.find('\0', start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        if (end == start) {
            return end + 1;  // the empty path that ends the message
        }
        paths.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool EntryIdentity::operator==(const EntryIdentity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<HandoverPlace> HandoverPlaceIn(const std::string& folder)
{
    if (!PrivateFolder(folder)) {
        return std::nullopt;
    }
    HandoverPlace place{folder + "/chronak-given-paths", folder + "/chronak-given-paths.lock"};
    sockaddr_un address;
    if (!Address(place.socket, address)) {
        return std::nullopt;
    }
    return place;
}

std::optional<HandoverPlace> UserHandoverPlace()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        if (std::optional<HandoverPlace> place = HandoverPlaceIn(runtime)) {
            return place;
        }
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string own = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                            "/chronak-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), 0700);
    return HandoverPlaceIn(own);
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
    return WholeMessage(buffer, paths).has_value();
}

CGivenPathsHandover::CGivenPathsHandover(std::optional<HandoverPlace> place, std::chrono::milliseconds answerTime)
    : m_place(std::move(place)), m_answerTime(answerTime)
{
}

CGivenPathsHandover::~CGivenPathsHandover()
{
    delete m_accepting;
    for (const auto& [fd, connection] : m_connections) {
        delete connection.notifier;
        ::close(fd);
    }
    if (m_listening < 0) {
        return;
    }
    // The socket goes with the dialog unless another start has made the place anew meanwhile.
    const PlaceLock lock(m_place->lock, kLockTime);
    if (lock.Held() && IdentityOf(m_place->socket) == m_bound) {
        ::unlink(m_place->socket.c_str());
    }
    ::close(m_listening);
}

bool CGivenPathsHandover::HandToRunningDialog(const std::vector<std::string>& paths, bool listenOtherwise)
{
    if (!m_place || m_listening >= 0) {
        return false;
    }
    const std::string message = GivenPathsMessage(paths);
    // A start that made the place anew between this one's look and its lock is looked at next.
    for (int look = 0; look < 3; ++look) {
        const EntryIdentity seen = IdentityOf(m_place->socket);
        if (HandOver(m_place->socket, message, m_answerTime) == Exchange::Taken) {
            return true;
        }
        const PlaceLock lock(m_place->lock, kLockTime);
        if (!lock.Held()) {
            return false;
        }
        if (IdentityOf(m_place->socket) == seen) {
            if (listenOtherwise) {
                BecomeListener();
            }
            return false;
        }
    }
    return false;
}

void CGivenPathsHandover::BecomeListener()
{
    sockaddr_un address;
    Address(m_place->socket, address);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return;
    }
    // No dialog of the user answers on what lies there: a socket left behind, one of another
    // user, or a dialog that does not answer.
    ::unlink(m_place->socket.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0) {
        return;
    }
    m_bound = IdentityOf(m_place->socket);
    m_listening = fd.release();
}

void CGivenPathsHandover::Listen(Receiver receive)
{
    m_receive = std::move(receive);
    if (m_listening < 0 || m_accepting != nullptr) {
        return;
    }
    m_accepting = new QSocketNotifier(m_listening, QSocketNotifier::Read);
    QObject::connect(m_accepting, &QSocketNotifier::activated, [this] { Accept(); });
    Accept();
}

void CGivenPathsHandover::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        Connection& connection = m_connections[fd];
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(connection.notifier, &QSocketNotifier::activated, [this, fd] { Read(fd); });
        Read(fd);
    }
}

void CGivenPathsHandover::Read(int fd)
{
    // What another process sent: the paths are taken once the message is whole and the start
    // has said to take them; beyond any real message, or at its end before that, it is dropped.
    auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    Connection& connection = it->second;
    char buffer[65536];
    for (;;) {
        const ssize_t part = ::recv(fd, buffer, sizeof buffer, 0);
        if (part > 0) {
            connection.received.append(buffer, static_cast<std::size_t>(part));
            if (connection.received.size() > kLongestMessage) {
                Close(fd);
                return;
            }
            continue;
        }
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // The end, or a failure: a start that has not said to take its paths keeps them.
        if (connection.answered && !connection.received.empty() && connection.received[0] == kTake) {
            break;
        }
        Close(fd);
        return;
    }
    if (!connection.answered) {
        const std::optional<std::size_t> whole = WholeMessage(connection.received, connection.paths);
        if (!whole) {
            return;
        }
        connection.received.erase(0, *whole);
        connection.answered = true;
        if (::send(fd, &kReady, 1, MSG_NOSIGNAL) != 1) {
            Close(fd);
            return;
        }
    }
    if (connection.received.empty()) {
        return;
    }
    const bool take = connection.received[0] == kTake;
    std::vector<std::string> paths = std::move(connection.paths);
    Close(fd);
    if (!take) {
        return;
    }
    // A relative path would be read in this dialog's working folder, not in the one it was given
    // in: a start sends absolute paths only.
    std::erase_if(paths, [](const std::string& path) { return path.front() != '/'; });
    if (!paths.empty() && m_receive) {
        m_receive(paths);
    }
}

void CGivenPathsHandover::Close(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    m_connections.erase(it);
    ::close(fd);
}

}  // namespace chronak::qt
