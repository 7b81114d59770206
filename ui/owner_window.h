// The window that owns the program's boxes and dialogs: the main dialog while it runs. The core
// only hands it on to the front-end that made it, so its type is that front-end's own kind of
// window: a window handle on Windows, a Qt widget elsewhere, named here without the toolkit.
#pragma once

#include "platform/api/win_types.h"

#if !defined(_WIN32)
class QWidget;
#endif

namespace chronak {

#if defined(_WIN32)
using OwnerWindow = HWND;
#else
using OwnerWindow = QWidget*;
#endif

}  // namespace chronak
