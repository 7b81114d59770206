#include "frontend/win32/chronak_main.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "frontend/win32/file_dialogs.h"
#include "frontend/win32/presenters.h"
#include "frontend/win32/progress_window.h"
#include "frontend/win32/stamp_dlg.h"
#include "platform/api/file_system.h"
#include "platform/win32/wide_text.h"
#include "ui/front_end.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

namespace {

std::string ModulePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "Chronak.exe";
        }
        if (length < path.size()) {
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string text;
    return Utf8FromWide(path.data(), text) ? text : "Chronak.exe";
}

// Every argument is a path to stamp, as the shell's menu and "Senden an" pass them, made
// absolute in this start's working folder: the dialog that takes it may work in another.
std::vector<std::string> CommandLinePaths()
{
    std::vector<std::string> paths;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return paths;
    }
    for (int i = 1; i < count; ++i) {
        std::string path;
        std::string absolute;
        if (CorePath(arguments[i], path) && AbsoluteGivenPath(path, absolute)) {
            paths.push_back(std::move(absolute));
        }
    }
    ::LocalFree(arguments);
    return paths;
}

}  // namespace

int RunChronak()
{
    // A drive without a medium is an ordinary failure of a file operation, not a system box.
    ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder browser and the shell's open action want a single-threaded apartment.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int exitCode = 0;
    {
        CMessageBoxPresenter presenter;
        CHelpViewer helpViewer;
        COpenFileDialog openFileDialog;
        CFolderBrowser folderBrowser;
        CProgressWindow progressWindow;
        const ScopedFrontEnd frontEnd(presenter, helpViewer, openFileDialog, folderBrowser, progressWindow);

        CStampApp& app = AfxGetApp();
        app.SetModulePath(ModulePath());
        // The main dialog runs modally; no message loop of the program's own follows it.
        const std::vector<std::string> paths = CommandLinePaths();
        // One start at a time looks for a dialog with given paths and, finding none, becomes it:
        // the shell starts one process per selected path, all at once.
        const HANDLE oneAtATime = paths.empty() ? nullptr : ::CreateMutexW(nullptr, FALSE, L"Local\\Chronak.GivenPaths");
        const DWORD waited = oneAtATime != nullptr ? ::WaitForSingleObject(oneAtATime, 30000) : WAIT_FAILED;
        CStampDlg dlg;
        const bool handedOver = !paths.empty() && CStampDlg::HandToRunningDialog(paths);
        if (!handedOver) {
            dlg.GivePaths(paths);
            if (dlg.Create()) {
                dlg.TakeLaterPaths();
            } else {
                exitCode = 1;
            }
        }
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            ::ReleaseMutex(oneAtATime);
        }
        if (oneAtATime != nullptr) {
            ::CloseHandle(oneAtATime);
        }
        if (dlg.window() != nullptr) {
            app.m_ownerWindow = dlg.window();
            dlg.DoModal();
            app.m_ownerWindow = nullptr;
        }
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return exitCode;
}

}  // namespace chronak::win32
