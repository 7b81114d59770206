// The real program started without a graphical session.
#include <QProcess>
#include <QtTest>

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
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            environment.insert(it.key(), it.value());
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CHRONAK_EXECUTABLE), arguments);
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
};

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
