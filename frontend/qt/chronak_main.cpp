#include "frontend/qt/chronak_main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "frontend/qt/file_dialogs.h"
#include "frontend/qt/given_paths_handover.h"
#include "frontend/qt/presenters.h"
#include "frontend/qt/progress_window.h"
#include "frontend/qt/stamp_dlg.h"
#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "commands/commands.h"
#include "ui/front_end.h"
#include "ui/stamp_app.h"

namespace chronak::qt {

namespace {

void SayNeedsGraphicalSession()
{
    const std::string_view sentence = LoadResString(IDS_NEEDS_DISPLAY);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(sentence.size()), sentence.data());
}

// While the toolkit connects to the display it ends the process on failure; say why instead.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        SayNeedsGraphicalSession();
        std::_Exit(2);
    }
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

std::string ModulePath(const char* argv0)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return argv0 ? argv0 : "Chronak";
    }
    return std::string(path, static_cast<std::size_t>(length));
}

bool NonEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

void SpeakGerman(QTranslator& translator)
{
    // Days, months and the short date as in Germany; the pickers take their format from it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translator);
    }
}

bool HasGraphicalSession()
{
    return NonEmpty("DISPLAY") || NonEmpty("WAYLAND_DISPLAY") || NonEmpty("QT_QPA_PLATFORM");
}

int RunChronak(int argc, char** argv)
{
    RaiseOpenFileLimit();
    if (!HasGraphicalSession()) {
        SayNeedsGraphicalSession();
        return 2;
    }
    // Every argument is a path to stamp, made absolute in this start's working folder: the
    // dialog that takes it may work in another.
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string absolute;
        if (AbsoluteGivenPath(argv[i], absolute)) {
            paths.push_back(std::move(absolute));
        }
    }
    // A start whose paths go to a running dialog needs no toolkit of its own. Only a dialog that
    // will have given paths takes those of later starts.
    std::optional<CGivenPathsHandover> handover;
    if (!paths.empty()) {
        handover.emplace(UserHandoverPlace());
        if (handover->HandToRunningDialog(paths, !SortGivenPaths(paths).Empty())) {
            return 0;
        }
    }

    // Not even the toolkit's own options count, so that no file name can become one.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("Chronak"), nullptr};
    qInstallMessageHandler(StartupMessageHandler);
    QApplication application(toolkitArgc, toolkitArgv);
    qInstallMessageHandler(nullptr);

    QTranslator translator;
    SpeakGerman(translator);

    // The toolkit's windows stand in for the interfaces the commands use.
    CMessageBoxPresenter presenter;
    CHelpViewer helpViewer;
    COpenFileDialog openFileDialog;
    CFolderBrowser folderBrowser;
    CProgressWindow progressWindow;
    const ScopedFrontEnd frontEnd(presenter, helpViewer, openFileDialog, folderBrowser, progressWindow);

    CStampApp& app = AfxGetApp();
    app.SetModulePath(ModulePath(toolkitArgv[0]));
    // The main dialog runs modally; no message loop of the program's own follows it.
    CStampDlg dlg;
    dlg.GivePaths(paths);
    if (handover && dlg.m_model.HasGivenPaths()) {
        dlg.TakePathsOfLaterStarts(*handover);
    } else {
        handover.reset();  // a dialog without given paths takes none from later starts
    }
    app.m_ownerWindow = &dlg;
    dlg.DoModal();
    app.m_ownerWindow = nullptr;
    handover.reset();  // before the dialog and the toolkit go
    return 0;
}

}  // namespace chronak::qt
