#pragma once

namespace chronak::qt {

// The program: needs a graphical session, ignores its arguments, runs the main dialog.
int RunChronak(int argc, char** argv);

// Whether a graphical session can be reached at all.
bool HasGraphicalSession();

}  // namespace chronak::qt
