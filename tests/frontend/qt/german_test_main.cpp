/*
 * Creates the application, installs the German texts if they load, and only then makes the test
 * object and runs it; its result is the exit code.
 */
#include "tests/frontend/qt/german_test_main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtTest>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translator);
    }
    const std::unique_ptr<QObject> test = MakeGermanQtTest();
    return QTest::qExec(test.get(), argc, argv);
}
