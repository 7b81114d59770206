// The real main dialog from its template, for the tests of its windows: each needs a display,
// and skips without one.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <optional>

#include "frontend/win32/stamp_dlg.h"
#include "tests/support/scripted_ui.h"
#include "ui/stamp_app.h"

namespace chronak::test {

// Builds the main dialog afresh for each test and lets the test drive it through real window
// messages. SetUp creates the window, names it as owner and drains the queue, so a test body
// starts with the pending messages handled.
class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t display[256];
        // The call gives 0 for an unset or empty variable; a value too long for the buffer gives
        // the size needed, so it still counts as a display.
        if (GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0) {
            GTEST_SKIP() << "no display: the dialog's windows cannot be shown";
        }
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(m_dialog.Create());
        m_owner.emplace(m_dialog.window());
        Pump();
    }
    // Runs after a skip too, when m_owner is still empty and the reset does nothing.
    void TearDown() override { m_owner.reset(); }

    // Returns once the thread's queue is empty; it never waits for a message.
    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    HWND Item(int id) const { return GetDlgItem(m_dialog.window(), id); }

    // Sends the dialog the message a static sends before it paints, then reads the colour the
    // handler left in the memory DC.
    COLORREF TextColorOf(HWND link)
    {
        const HDC dc = CreateCompatibleDC(nullptr);
        const auto brush = SendMessageW(m_dialog.window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(link));
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        const COLORREF color = GetTextColor(dc);
        DeleteDC(dc);
        return color;
    }

    // Declared before the dialog, so both scripted parts outlive it.
    ScriptedMessageBoxes m_boxes;
    ScriptedLinkOpener m_opener;
    win32::CStampDlg m_dialog;
    std::optional<ScopedOwnerWindow> m_owner;
};

}  // namespace chronak::test
