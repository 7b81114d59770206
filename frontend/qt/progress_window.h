// The Qt form of the progress window of a long run.
#pragma once

#include <QPointer>

#include "ui/progress.h"

class QDialog;
class QLabel;
class QPushButton;

namespace chronak::qt {

// An application-modal window above the main dialog: while it is up the toolkit repaints every
// window and keeps input from all but this one, whose "Abbrechen" (and close box, and Esc) ask
// the run to stop.
class CProgressWindow final : public IProgressWindow {
public:
    CProgressWindow();
    ~CProgressWindow() override;

    void Open(ProgressKind kind) override;
    void Update(std::uint64_t filesStamped, const std::string& folder) override;
    bool CancelRequested() override;
    void Close() override;

    // The window while a run shows it, else none.
    QDialog* window() const { return m_window; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QPointer<QDialog> m_window;
    QLabel* m_count = nullptr;
    QLabel* m_folder = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
    ProgressKind m_kind = ProgressKind::Stamping;
};

}  // namespace chronak::qt
