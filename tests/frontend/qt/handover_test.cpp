// One dialog per selection: starts of the real program hand their paths over a real socket to a
// dialog, here a real one in this process on the offscreen platform or a real program in a child
// process; what another process sends, or listens with, is the hostile input it may be. Each test
// has a place of its own: a real Chronak of the same user may run beside it.
#include <QApplication>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "frontend/qt/given_paths_handover.h"
#include "frontend/qt/stamp_dlg.h"
#include "tests/support/test_support.h"

using namespace chronak;
using namespace chronak::qt;
using Paths = std::vector<std::string>;

namespace {

constexpr int kLongWait = 120000;  // ms; a bound for a busy machine, never a measure

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// A start of the real program with the paths given, in the folder and environment given.
class ProgramStart {
public:
    ProgramStart(const Paths& paths, const std::string& folder, test::ChildEnvironment& environment)
    {
        std::vector<char*> argv{const_cast<char*>(CHRONAK_EXECUTABLE)};
        for (const std::string& path : paths) {
            argv.push_back(const_cast<char*>(path.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&m_pid, CHRONAK_EXECUTABLE, &actions, nullptr, argv.data(), environment.envp()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramStart()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool Ended()
    {
        int status = 0;
        if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
        }
        return m_status.has_value();
    }
    bool EndedWell() { return Ended() && WIFEXITED(*m_status) && WEXITSTATUS(*m_status) == 0; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A process of another user, the one named "nobody", that listens at a path and writes whatever
// reaches it to a log, answering every message as a dialog would.
class ForeignListener {
public:
    ForeignListener(const std::string& path, const std::string& log, uid_t uid, gid_t gid)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
                ::_exit(2);
            }
            // Made under another name and moved in place once it listens.
            const std::string made = path + ".new";
            const sockaddr_un address = AddressOf(made);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 64) != 0 || ::rename(made.c_str(), path.c_str()) != 0) {
                ::_exit(3);
            }
            (void)!::write(ready[1], "l", 1);
            for (;;) {
                const int peer = ::accept(fd, nullptr, nullptr);
                if (peer < 0) {
                    continue;
                }
                const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
                char buffer[4096];
                ssize_t part = 0;
                bool answered = false;
                while ((part = ::read(peer, buffer, sizeof buffer)) > 0) {
                    (void)!::write(out, buffer, static_cast<std::size_t>(part));
                    if (!answered) {
                        (void)!::write(peer, "rtaken", 6);
                        answered = true;
                    }
                }
                ::close(out);
                ::close(peer);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        m_listening = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;
    bool Listening() const { return m_listening; }

private:
    pid_t m_pid = -1;
    bool m_listening = false;
};

// The user whose processes stand for another user's: "nobody", when this test may act as it.
std::optional<std::pair<uid_t, gid_t>> OtherUser()
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr || nobody->pw_uid == ::geteuid()) {
        return std::nullopt;
    }
    return std::make_pair(nobody->pw_uid, nobody->pw_gid);
}

// A connection to a dialog's socket that this test writes to itself, byte by byte if it likes.
class RawStart {
public:
    explicit RawStart(const std::string& socket) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = AddressOf(socket);
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawStart() { ::close(m_fd); }
    RawStart(const RawStart&) = delete;
    RawStart& operator=(const RawStart&) = delete;
    bool Connected() const { return m_connected; }
    bool Send(const std::string& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // Until the dialog has answered or closed the connection.
    bool Wait()
    {
        pollfd readable{m_fd, POLLIN, 0};
        return ::poll(&readable, 1, -1) == 1 && (readable.revents & POLLIN) != 0 && Peek() != 0;
    }
    // What the dialog answered so far, without waiting.
    std::string Answer()
    {
        char buffer[16];
        const ssize_t read = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return read > 0 ? std::string(buffer, static_cast<std::size_t>(read)) : std::string();
    }

private:
    ssize_t Peek()
    {
        char byte = 0;
        return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    }

    int m_fd;
    bool m_connected = false;
};

}  // namespace

class HandoverTest : public QObject {
    Q_OBJECT

    // A dialog with one given path that listens at its place, as a start's own does.
    struct ListeningDialog {
        explicit ListeningDialog(const std::string& folder, const std::string& path,
                                 std::chrono::milliseconds answerTime = std::chrono::seconds(30))
            : handover(HandoverPlaceIn(folder), answerTime)
        {
            handedOver = handover.HandToRunningDialog({path}, true);
            dlg.GivePaths({path});
            dlg.TakePathsOfLaterStarts(handover);
        }
        CGivenPathsHandover handover;
        bool handedOver = false;
        CStampDlg dlg;
    };

    static test::ChildEnvironment ProgramEnvironment(const std::string& runtime)
    {
        test::ChildEnvironment environment;
        environment.Set("QT_QPA_PLATFORM", "offscreen").Set("XDG_RUNTIME_DIR", runtime);
        return environment;
    }

private slots:
    void messagesAreWholeOrNothing()
    {
        const Paths given = {"/home/jürgen/a b.jpg", "/tmp/folder"};
        Paths read;
        QVERIFY(ParseGivenPathsMessage(GivenPathsMessage(given), read));
        QCOMPARE(read, given);
        // Empty paths cannot be sent: they would end the message early.
        QVERIFY(ParseGivenPathsMessage(GivenPathsMessage({"", "/a"}), read));
        QCOMPARE(read, Paths{"/a"});
        struct Case {
            std::string bytes;
            bool whole;
            Paths paths;
        };
        const std::vector<Case> cases = {
            {std::string("/a\0", 3), false, {}},           // the end not yet there
            {"/a", false, {}},                              // no terminator at all
            {"", false, {}},
            {std::string("\0", 1), true, {}},               // nothing given
            {std::string("/a\0\0/b\0\0", 8), true, {"/a"}},  // what follows the end is not read
        };
        for (const Case& c : cases) {
            Paths paths = {"left over"};
            QCOMPARE(ParseGivenPathsMessage(c.bytes, paths), c.whole);
            if (c.whole) {
                QCOMPARE(paths, c.paths);
            }
        }
    }

    // The place is a folder of the user's own that nobody else may enter, or there is none.
    void thePlaceIsAPrivateFolderOfTheUser()
    {
        test::TempDir dir;
        QVERIFY(::chmod(dir.path().c_str(), 0700) == 0);
        QVERIFY(HandoverPlaceIn(dir.path()).has_value());
        QCOMPARE(HandoverPlaceIn(dir.path())->socket, dir / "chronak-given-paths");
        QVERIFY(::symlink(dir.path().c_str(), (dir / "link").c_str()) == 0);
        QVERIFY(::mkdir((dir / "open").c_str(), 0750) == 0);
        QVERIFY(::chmod((dir / "open").c_str(), 0750) == 0);
        QVERIFY(::mkdir((dir / "sticky").c_str(), 0700) == 0);
        QVERIFY(::chmod((dir / "sticky").c_str(), 01703) == 0);
        test::WriteFile(dir / "file", "");
        for (const std::string& refused : {dir / "link", dir / "open", dir / "sticky", dir / "file", dir / "missing",
                                           std::string("relative"), std::string()}) {
            QVERIFY2(!HandoverPlaceIn(refused).has_value(), refused.c_str());
        }
        if (const auto other = OtherUser()) {
            QVERIFY(::mkdir((dir / "theirs").c_str(), 0700) == 0);
            QVERIFY(::chown((dir / "theirs").c_str(), other->first, other->second) == 0);
            QVERIFY(!HandoverPlaceIn(dir / "theirs").has_value());
        } else {
            qInfo("a folder of another user is not tried: not root, or no user \"nobody\"");
        }
        // Without a private runtime folder, a folder of the user's own below the temporary one.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), temporary = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir / "open"));
        qputenv("TMPDIR", QByteArray::fromStdString(dir.path()));
        const std::optional<HandoverPlace> place = UserHandoverPlace();
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temporary);
        const std::string own = dir / ("chronak-" + std::to_string(::geteuid()));
        QVERIFY(place.has_value());
        QCOMPARE(place->socket, own + "/chronak-given-paths");
        struct stat status {};
        QVERIFY(::lstat(own.c_str(), &status) == 0);
        QCOMPARE(status.st_mode & 07777, 0700u);
    }

    void aLaterStartHandsItsPathsToTheListeningSide()
    {
        test::TempDir dir;
        const std::optional<HandoverPlace> place = HandoverPlaceIn(dir.path());
        QVERIFY(place);
        Paths received;
        CGivenPathsHandover listening(place);
        QVERIFY(!listening.HandToRunningDialog({"/nobody/listens"}, true));
        QVERIFY(listening.Listening());
        listening.Listen([&](const Paths& paths) { received = paths; });

        std::atomic<bool> taken = false;
        QThread* later = QThread::create([&] { taken = CGivenPathsHandover(place).HandToRunningDialog({"/x/a.jpg", "/x/b"}, true); });
        later->start();
        QTRY_VERIFY(later->isFinished());
        delete later;
        QVERIFY(taken);
        QCOMPARE(received, (Paths{"/x/a.jpg", "/x/b"}));
    }

    // However the message is cut into reads, even inside a path, the paths arrive whole, once.
    void aMessageReadInPartsIsTakenOnlyWhole()
    {
        test::TempDir dir;
        std::vector<Paths> received;
        CGivenPathsHandover listening(HandoverPlaceIn(dir.path()));
        QVERIFY(!listening.HandToRunningDialog({"/first"}, true));
        listening.Listen([&](const Paths& paths) { received.push_back(paths); });

        const Paths sent = {"/x/ä b.jpg", "/x/folder", "/y"};
        const std::string message = GivenPathsMessage(sent);
        RawStart start(HandoverPlaceIn(dir.path())->socket);
        QVERIFY(start.Connected());
        std::string answer;
        for (const char byte : message) {
            QVERIFY(answer.empty());
            QVERIFY(start.Send(std::string(1, byte)));
            // The dialog reads each byte on its own before the next is sent.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            answer += start.Answer();
            QVERIFY(received.empty());
        }
        QTRY_COMPARE(answer += start.Answer(), std::string("r"));
        QVERIFY(received.empty());  // not before the start has said to take them
        QVERIFY(start.Send("t"));
        QTRY_COMPARE(received.size(), std::size_t{1});
        QCOMPARE(received[0], sent);
    }

    // A start run in another folder than the dialog's hands over what its own paths mean there.
    void aStartInAnotherFolderHandsOverItsOwnPaths()
    {
        test::TempDir dir;
        QVERIFY(::mkdir((dir / "run").c_str(), 0700) == 0);
        QVERIFY(::mkdir((dir / "one").c_str(), 0755) == 0);
        QVERIFY(::mkdir((dir / "two").c_str(), 0755) == 0);
        test::MakeFile(dir / "one/same.jpg", "content");
        test::MakeFile(dir / "two/same.jpg", "content");
        test::MakeFile(dir / "two/only.jpg", "content");
        const test::ScopedWorkingFolder here(dir / "one");
        ListeningDialog dialog(dir / "run", dir / "one/same.jpg");
        QVERIFY(!dialog.handedOver);
        QCOMPARE(dialog.dlg.m_model.GivenPathsLine(), std::string("1 Datei übergeben"));

        test::ChildEnvironment environment = ProgramEnvironment(dir / "run");
        ProgramStart later({"same.jpg", "only.jpg"}, dir / "two", environment);
        QVERIFY(later.Started());
        QTRY_VERIFY_WITH_TIMEOUT(later.Ended(), kLongWait);
        QVERIFY(later.EndedWell());
        // The start ends once it has said to take the paths; the dialog reads that word after.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.dlg.m_model.GivenPathsLine(), std::string("3 Dateien übergeben"), kLongWait);
    }

    // A file manager that starts the program once per file, two hundred at once: every path
    // ends in the one dialog, and every start ends.
    void twoHundredStartsAtOnceEndInOneDialog()
    {
        test::TempDir dir;
        QVERIFY(::mkdir((dir / "run").c_str(), 0700) == 0);
        ListeningDialog dialog(dir / "run", test::MakeFile(dir / "file-0.jpg", "content"));
        test::ChildEnvironment environment = ProgramEnvironment(dir / "run");
        std::vector<std::unique_ptr<ProgramStart>> starts;
        for (int i = 1; i <= 200; ++i) {
            const std::string file = test::MakeFile(dir / ("file-" + std::to_string(i) + ".jpg"), "content");
            starts.push_back(std::make_unique<ProgramStart>(Paths{file}, dir.path(), environment));
            QVERIFY(starts.back()->Started());
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog.dlg.m_model.GivenPathsLine(), std::string("201 Dateien übergeben"), kLongWait);
        for (const auto& start : starts) {
            QTRY_VERIFY_WITH_TIMEOUT(start->Ended(), kLongWait);
            QVERIFY(start->EndedWell());
        }
    }

    // A dialog that does not answer (stopped, here one whose event loop does not run) keeps no
    // paths of a start that gave up on it and opened its own dialog.
    void aStartThatGaveUpOnADialogLeavesItNothing()
    {
        test::TempDir dir;
        Paths received;
        CGivenPathsHandover stopped(HandoverPlaceIn(dir.path()));
        QVERIFY(!stopped.HandToRunningDialog({"/first"}, true));
        stopped.Listen([&](const Paths& paths) { received = paths; });

        std::atomic<bool> taken = true;
        std::atomic<bool> listening = false;
        std::optional<CGivenPathsHandover> own;
        own.emplace(HandoverPlaceIn(dir.path()), std::chrono::milliseconds(300));
        QThread* later = QThread::create([&] {
            taken = own->HandToRunningDialog({"/gave/up.jpg"}, true);
            listening = own->Listening();
        });
        later->start();
        QVERIFY(later->wait(kLongWait));  // no events run here meanwhile
        delete later;
        QVERIFY(!taken);
        QVERIFY(listening);  // later starts go to the new dialog

        // The stopped dialog goes on, and reads what was sent to it; a start after that is taken.
        Paths third;
        own->Listen([&](const Paths& paths) { third = paths; });
        QThread* next = QThread::create([&] { taken = CGivenPathsHandover(HandoverPlaceIn(dir.path())).HandToRunningDialog({"/third"}, true); });
        next->start();
        QTRY_VERIFY_WITH_TIMEOUT(next->isFinished(), kLongWait);
        delete next;
        QVERIFY(taken);
        QCOMPARE(third, Paths{"/third"});
        QVERIFY(received.empty());
    }

    // Whatever lies at the old place in the temporary folder, or at the user's own, each start
    // ends in a dialog of the user's own: of two starts at once one ends, having handed over,
    // the other holds the dialog, and no other user's process gets a path.
    void everyFailureEndsInADialogOfTheUsersOwn()
    {
        const auto other = OtherUser();
        if (!other) {
            qInfo("the cases with another user are left out: not root, or no user \"nobody\"");
        }
        enum class What { ForeignListenerAtOldPlace, ForeignDeadSocketAtOldPlace, LockFileAtOldPlace,
                          DeadSocketAtPlace, ForeignListenerAtPlace };
        struct Case {
            const char* name;
            What what;
            bool needsOtherUser;
        };
        const Case cases[] = {
            {"another user listens at the old place", What::ForeignListenerAtOldPlace, true},
            {"another user's dead socket at the old place", What::ForeignDeadSocketAtOldPlace, true},
            {"a lock file at the old place", What::LockFileAtOldPlace, false},
            {"a dead socket at the user's place", What::DeadSocketAtPlace, false},
            {"another user's socket moved into the user's place", What::ForeignListenerAtPlace, true},
        };
        for (const Case& c : cases) {
            if (c.needsOtherUser && !other) {
                continue;
            }
            test::TempDir dir;
            QVERIFY(::chmod(dir.path().c_str(), 0755) == 0);
            const std::string temporary = dir / "tmp";
            QVERIFY(::mkdir(temporary.c_str(), 0777) == 0 && ::chmod(temporary.c_str(), 01777) == 0);
            const std::string old = temporary + "/chronak-given-paths-" + std::to_string(::geteuid());
            const std::string place = temporary + "/chronak-" + std::to_string(::geteuid());
            QVERIFY(::mkdir(place.c_str(), 0700) == 0);
            const std::string log = temporary + "/foreign.log";
            std::optional<ForeignListener> foreign;
            switch (c.what) {
            case What::ForeignListenerAtOldPlace:
                foreign.emplace(old, log, other->first, other->second);
                break;
            case What::ForeignDeadSocketAtOldPlace: {
                const test::BoundSocket dead(old);
            }
                QVERIFY(::lchown(old.c_str(), other->first, other->second) == 0);
                break;
            case What::LockFileAtOldPlace:
                // As the toolkit's lock file is written, by a process that runs.
                test::WriteFile(old + ".lock", "1\nChronak\n" + QSysInfo::machineHostName().toStdString() + "\n");
                break;
            case What::DeadSocketAtPlace: {
                const test::BoundSocket dead(place + "/chronak-given-paths");
                break;
            }
            case What::ForeignListenerAtPlace:
                foreign.emplace(temporary + "/foreign-socket", log, other->first, other->second);
                QVERIFY(::rename((temporary + "/foreign-socket").c_str(), (place + "/chronak-given-paths").c_str()) == 0);
                break;
            }
            if (foreign) {
                QVERIFY2(foreign->Listening(), c.name);
            }
            const std::string first = test::MakeFile(dir / "first.jpg", "content");
            const std::string second = test::MakeFile(dir / "second.jpg", "content");
            test::ChildEnvironment environment;
            environment.Set("QT_QPA_PLATFORM", "offscreen").Set("TMPDIR", temporary).Unset("XDG_RUNTIME_DIR");
            ProgramStart one({first}, dir.path(), environment);
            ProgramStart two({second}, dir.path(), environment);
            QVERIFY(one.Started() && two.Started());
            QTRY_VERIFY2_WITH_TIMEOUT(one.Ended() || two.Ended(), c.name, kLongWait);
            ProgramStart& ended = one.Ended() ? one : two;
            ProgramStart& holding = one.Ended() ? two : one;
            QVERIFY2(ended.EndedWell(), c.name);
            QVERIFY2(!holding.Ended(), c.name);
            // The one left holds a dialog with given paths: a third start hands its path to it.
            test::ChildEnvironment sameEnvironment = environment;
            ProgramStart third({first}, dir.path(), sameEnvironment);
            QTRY_VERIFY2_WITH_TIMEOUT(third.Ended(), c.name, kLongWait);
            QVERIFY2(third.EndedWell(), c.name);
            QVERIFY2(!holding.Ended(), c.name);
            // Its listener may have seen a connection, to learn whose it is, but no byte.
            const std::string got = ::access(log.c_str(), F_OK) == 0 ? test::ReadFile(log) : std::string();
            QVERIFY2(got.empty(), (std::string(c.name) + ": another user got " + got).c_str());
        }
    }

    // A process of another user that reaches the dialog's socket is refused before it is read.
    void aStartOfAnotherUserIsRefused()
    {
        const auto other = OtherUser();
        if (!other) {
            QSKIP("needs root and the user \"nobody\" to connect as another user");
        }
        test::TempDir dir;
        QVERIFY(::chmod(dir.path().c_str(), 0755) == 0);
        QVERIFY(::mkdir((dir / "run").c_str(), 0700) == 0);
        QVERIFY(::mkdir((dir / "open").c_str(), 0777) == 0 && ::chmod((dir / "open").c_str(), 0777) == 0);
        std::vector<Paths> received;
        CGivenPathsHandover listening(HandoverPlaceIn(dir / "run"));
        QVERIFY(!listening.HandToRunningDialog({"/first"}, true));
        listening.Listen([&](const Paths& paths) { received.push_back(paths); });
        // The same socket under a name the other user can reach.
        QVERIFY(::link((dir / "run/chronak-given-paths").c_str(), (dir / "open/socket").c_str()) == 0);
        QVERIFY(::chmod((dir / "open/socket").c_str(), 0777) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(other->second, other->second, other->second) != 0 ||
                ::setresuid(other->first, other->first, other->first) != 0) {
                ::_exit(2);
            }
            RawStart start(dir / "open/socket");
            if (!start.Connected() || !start.Send(GivenPathsMessage({"/foreign.jpg"}))) {
                ::_exit(3);
            }
            // Were it answered, it would say to take the paths, as a start of the user does.
            std::string answer;
            while (answer.empty() && start.Wait()) {
                answer = start.Answer();
            }
            if (answer == "r") {
                start.Send("t");
            }
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        bool ended = false;
        QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child), kLongWait);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // A start of the user's own after it is taken, so the refused one was read before.
        std::atomic<bool> taken = false;
        QThread* later = QThread::create([&] { taken = CGivenPathsHandover(HandoverPlaceIn(dir / "run")).HandToRunningDialog({"/own.jpg"}, true); });
        later->start();
        QTRY_VERIFY_WITH_TIMEOUT(later->isFinished(), kLongWait);
        delete later;
        QVERIFY(taken);
        QCOMPARE(received, std::vector<Paths>{Paths{"/own.jpg"}});
    }
};

QTEST_MAIN(HandoverTest)
#include "handover_test.moc"
