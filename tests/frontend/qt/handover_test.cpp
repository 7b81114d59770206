// One dialog per selection: a start with paths hands them over a real local socket to the
// listening dialog's side, and a message from another process is read as the hostile input it
// may be.
#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "frontend/qt/given_paths_handover.h"

using namespace chronak::qt;

class HandoverTest : public QObject {
    Q_OBJECT

    // Each test has a name of its own: a real Chronak of the same user may listen on the real one.
    static QString TestName(const char* what)
    {
        return QStringLiteral("chronak-handover-test-%1-%2").arg(::getpid()).arg(QLatin1String(what));
    }

private slots:
    void messagesAreWholeOrNothing()
    {
        using Paths = std::vector<std::string>;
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

    void aLaterStartHandsItsPathsToTheListeningSide()
    {
        const QString name = TestName("pass");
        std::vector<std::string> received;
        CGivenPathsHandover listening(name);
        QVERIFY(!listening.HandToRunningDialog({"/nobody/listens"}));
        listening.Listen([&](const std::vector<std::string>& paths) { received = paths; });

        std::atomic<bool> taken = false;
        QThread* later = QThread::create([&] { taken = CGivenPathsHandover(name).HandToRunningDialog({"/x/a.jpg", "/x/b"}); });
        later->start();
        QTRY_VERIFY(later->isFinished());
        delete later;
        QVERIFY(taken);
        QCOMPARE(received, (std::vector<std::string>{"/x/a.jpg", "/x/b"}));
    }
};

QTEST_GUILESS_MAIN(HandoverTest)
#include "handover_test.moc"
