// One dialog per selection: a start of the program with paths hands them to a dialog of the same
// user that already has given paths, which adds them and comes forward. They meet at a socket in
// a folder only the user may enter; whatever goes wrong there, the start opens its own dialog.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace chronak::qt {

// Where the starts of one user find the dialog that takes their paths.
struct HandoverPlace {
    std::string socket;
    std::string lock;  // held by a start between its look for a dialog and its listening
};

// The place in a folder, when the folder is the user's own and private: a folder (not a link)
// that belongs to the user and that no group or other user may enter.
std::optional<HandoverPlace> HandoverPlaceIn(const std::string& folder);
// The user's place, checked on every start: $XDG_RUNTIME_DIR when it is set and private, else the
// folder chronak-<uid> below $TMPDIR (or /tmp), made with mode 0700 when it is missing; none when
// neither is private.
std::optional<HandoverPlace> UserHandoverPlace();

// What the file system holds at a path: a socket made anew at the same path is another one.
struct EntryIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const EntryIdentity& other) const;
};

class CGivenPathsHandover {
public:
    using Receiver = std::function<void(const std::vector<std::string>&)>;

    // Without a place nothing is handed over and nothing listened for. answerTime bounds each
    // wait for a dialog: to connect, to take the message and to answer it.
    explicit CGivenPathsHandover(std::optional<HandoverPlace> place,
                                 std::chrono::milliseconds answerTime = std::chrono::seconds(30));
    ~CGivenPathsHandover();
    CGivenPathsHandover(const CGivenPathsHandover&) = delete;
    CGivenPathsHandover& operator=(const CGivenPathsHandover&) = delete;

    // True when a running dialog of the user took the paths. False when this start is to open a
    // dialog of its own; with listenOtherwise it then listens at the place for later starts,
    // instead of a socket no dialog of the user answers on.
    bool HandToRunningDialog(const std::vector<std::string>& paths, bool listenOtherwise);
    // From now on the paths of later starts go to receive, from the toolkit's event loop; they
    // waited at the socket since this start began to listen.
    void Listen(Receiver receive);
    bool Listening() const { return m_listening >= 0; }

private:
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        std::string received;
        std::vector<std::string> paths;
        bool answered = false;  // the paths are whole, and the start was asked whether to take them
    };

    void BecomeListener();
    void Accept();
    void Read(int fd);
    void Close(int fd);

    std::optional<HandoverPlace> m_place;
    std::chrono::milliseconds m_answerTime;
    int m_listening = -1;
    EntryIdentity m_bound;
    QSocketNotifier* m_accepting = nullptr;
    std::map<int, Connection> m_connections;
    Receiver m_receive;
};

// The paths of one handing over: each ended by a zero byte, the whole by one more.
std::string GivenPathsMessage(const std::vector<std::string>& paths);
// Whether buffer holds a whole message; then its paths.
bool ParseGivenPathsMessage(const std::string& buffer, std::vector<std::string>& paths);

}  // namespace chronak::qt
