// The real program started without a graphical session, and on a real X server.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Runs the built Chronak executable as a child process and judges it from outside. One test starts
// it through Run with the display variables taken away and expects one German sentence and exit
// code 2. The other starts a virtual X server, takes the display number from its output, starts
// the program there and asks xprop until the titled window answers. That second test is skipped
// where the tools are absent or the server does not start.
class StartupTest : public QObject {
    Q_OBJECT

    struct Outcome {
        QProcess::ExitStatus status;
        int code;
        QString errors;
    };

    static Outcome Run(const QStringList& arguments, const QMap<QString, QString>& extra)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The rest of the inherited environment stays. Without this removal the program would find
        // the desktop of whoever runs the test and open normally. The additions follow, so a case
        // can set DISPLAY again.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            environment.insert(it.key(), it.value());
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CHRONAK_EXECUTABLE), arguments);
        // A program that opened its dialog would run on. The kill ends it by a signal, which
        // QProcess reports as CrashExit, so the caller's first comparison fails instead of the
        // test hanging.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void withoutADisplayItSaysSoInOneSentenceAndExitsNonZero()
    {
        struct Case {
            QStringList arguments;
            QMap<QString, QString> environment;
        };
        const Case cases[] = {
            {{}, {}},
            {{"-platform", "offscreen"}, {}},  // arguments change nothing
            {{}, {{"DISPLAY", ":97"}}},        // a display that is not there
        };
        for (const Case& c : cases) {
            const Outcome outcome = Run(c.arguments, c.environment);
            QCOMPARE(outcome.status, QProcess::NormalExit);
            QCOMPARE(outcome.code, 2);
            QVERIFY2(outcome.errors.contains(QStringLiteral("Chronak braucht eine grafische Sitzung")),
                     qPrintable(outcome.errors));
            QCOMPARE(outcome.errors.count(QStringLiteral("Chronak braucht")), 1);
        }
    }

    // What the window manager reads off the dialog: the icon for the title bar and task bar,
    // and the functions it may offer (move and close only, never minimise or maximise).
    void onARealDisplayTheWindowHasTheIconAndNoMinimiseOrMaximise()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (xvfb.isEmpty() || xprop.isEmpty()) {
            QSKIP("Xvfb or xprop is not installed (Debian packages xvfb and x11-utils)");
        }
        QProcess server;
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output once it is ready. An output of "5" and a newline is trimmed to "5" and
        // becomes ":5" in DISPLAY.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x768x24")});
        QString display;
        while (display.isEmpty() && server.waitForReadyRead(30000)) {
            display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
        }
        if (display.isEmpty()) {
            server.kill();
            server.waitForFinished();
            QSKIP(qPrintable("Xvfb could not start: " + QString::fromLocal8Bit(server.readAllStandardError())));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), ":" + display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CHRONAK_EXECUTABLE), {});
        QVERIFY(program.waitForStarted(30000));

        // The window is there once xprop finds it by its title.
        QString properties;
        // The pauses alone allow 30 seconds. qWait also runs the event loop, through which
        // QProcess notices that the program has ended, so an early exit stops the polling.
        for (int attempt = 0; attempt < 300 && program.state() == QProcess::Running; ++attempt) {
            QProcess query;
            query.setProcessEnvironment(environment);
            query.start(xprop, {QStringLiteral("-name"), QStringLiteral("Chronak Version 1.2"),
                                QStringLiteral("_NET_WM_ICON"), QStringLiteral("_MOTIF_WM_HINTS")});
            query.waitForFinished(10000);
            if (query.exitCode() == 0) {
                properties = QString::fromUtf8(query.readAllStandardOutput());
                break;
            }
            QTest::qWait(100);
        }
        // Both are ended before the checks, because a failing check returns from the slot at once.
        // The program goes first, while its display still exists.
        program.kill();
        program.waitForFinished();
        server.kill();
        server.waitForFinished();

        QVERIFY2(!properties.isEmpty(),
                 qPrintable("the dialog never appeared; the program said: " +
                            QString::fromLocal8Bit(program.readAllStandardError()).left(2000)));
        for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"}) {
            QVERIFY2(properties.contains(QLatin1String(size)), qPrintable(properties.left(300)));
        }
        // _MOTIF_WM_HINTS = flags, functions, decorations, ...; functions: 1 all, 8 minimise, 16 maximise.
        const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+)"));
        const QRegularExpressionMatch match = motif.match(properties);
        QVERIFY2(match.hasMatch(), qPrintable(properties.right(200)));
        bool ok = false;
        QVERIFY(match.captured(1).toUInt(&ok, 16) & 0x1);  // the functions field counts
        const uint functions = match.captured(2).toUInt(&ok, 16);
        QVERIFY(ok);
        // The "all" bit must be clear too, since with it set the other bits name what is taken
        // away. Functions of 0x24, move and close, give 0 here and 0x20 in the next check.
        QCOMPARE(functions & (0x1 | 0x8 | 0x10), 0u);
        QVERIFY(functions & 0x20);  // the close box
    }
};

// A QCoreApplication is enough here: the windows belong to the child process, so the test itself
// needs no display.
QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
