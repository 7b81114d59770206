// One dialog per selection: a start of the program with paths hands them to a dialog of the same
// user that already has given paths, which adds them and comes forward. The look for such a
// dialog and the listening of a new one are one step among all starts of the user.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chronak::qt {

// The user's own name of the place where a dialog with given paths listens.
QString UserServerName();

class CGivenPathsHandover {
public:
    using Receiver = std::function<void(const std::vector<std::string>&)>;

    // Waits until no other start is between its look and its listening (at most 30 s). The
    // name is the user's own unless a test gives one of its own.
    explicit CGivenPathsHandover(QString name = UserServerName());
    ~CGivenPathsHandover();
    CGivenPathsHandover(const CGivenPathsHandover&) = delete;
    CGivenPathsHandover& operator=(const CGivenPathsHandover&) = delete;

    // True when a running dialog took the paths.
    bool HandToRunningDialog(const std::vector<std::string>& paths);
    // From now on the paths of later starts go to receive, from the toolkit's event loop; ends
    // the step, so that those starts can look.
    void Listen(Receiver receive);

private:
    void Read(QLocalSocket* socket);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    Receiver m_receive;
};

// The paths of one handing over: each ended by a zero byte, the whole by one more.
std::string GivenPathsMessage(const std::vector<std::string>& paths);
// Whether buffer holds a whole message; then its paths.
bool ParseGivenPathsMessage(const std::string& buffer, std::vector<std::string>& paths);

}  // namespace chronak::qt
