#pragma once

class QTranslator;

namespace chronak::qt {

// The program's windows and the toolkit's own speak German whatever the environment says; the
// translator, loaded here, serves them while it lives. Before the first window is made.
void SpeakGerman(QTranslator& translator);

// The program: needs a graphical session, ignores its arguments, runs the main dialog.
int RunChronak(int argc, char** argv);

// Whether a graphical session can be reached at all.
bool HasGraphicalSession();

}  // namespace chronak::qt
