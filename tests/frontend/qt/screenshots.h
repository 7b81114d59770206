// Where the widget tests leave pictures of what a person would see: screenshots/ in the build's
// test folder, made on first use.
#pragma once

#include <QDir>
#include <QString>

inline QString ScreenshotFolder()
{
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return folder;
}
