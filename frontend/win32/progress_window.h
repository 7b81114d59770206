// The progress of a long run: a small window above the disabled dialog with the count, the
// folder at hand and "Abbrechen". It lives inside the run's own loop, so it pumps the messages
// itself whenever the run asks whether it was cancelled.
#pragma once

#include <windows.h>

#include "ui/progress.h"

namespace chronak::win32 {

class CProgressWindow final : public IProgressWindow {
public:
    CProgressWindow() = default;
    ~CProgressWindow() override;
    CProgressWindow(const CProgressWindow&) = delete;
    CProgressWindow& operator=(const CProgressWindow&) = delete;

    void Open(ProgressKind kind) override;
    void Update(std::uint64_t filesStamped, const std::string& folder) override;
    bool CancelRequested() override;
    void Close() override;

    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Font and layout for the window's DPI, in dialog units of that font; the window's size with
    // its frame, placed at left and top.
    void LayOut(UINT dpi, int left, int top);
    SIZE FrameSize(UINT dpi) const;

    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    HWND m_count = nullptr;
    HWND m_folder = nullptr;
    HWND m_cancel = nullptr;
    HFONT m_font = nullptr;
    SIZE m_client{};
    bool m_cancelled = false;
    ProgressKind m_kind = ProgressKind::Stamping;
};

}  // namespace chronak::win32
