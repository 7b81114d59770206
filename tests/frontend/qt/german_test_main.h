// The main() of the Qt tests whose windows speak German as the program's do: the toolkit's own
// buttons and dialogs in German through Qt's translations, then the test object's slots.
#pragma once

#include <memory>

#include <QObject>

// The test object of the program; each test program defines it.
std::unique_ptr<QObject> MakeGermanQtTest();
