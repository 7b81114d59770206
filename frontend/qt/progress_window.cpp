/*
 * Shows a small window during a long run and records the wish to stop it. Open builds the window,
 * Update changes its texts and Close deletes it. Clicks and repaints are handled when
 * CancelRequested lets Qt process its events, so the run has to call it again and again.
 */
#include "frontend/qt/progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/api/file_system.h"
#include "res/string_table.h"
#include "ui/stamp_app.h"

namespace chronak::qt {

namespace {

// Wide enough for a deep path, narrow enough to stay a small box on any screen.
constexpr int kTextWidth = 420;

}  // namespace

CProgressWindow::CProgressWindow() = default;

CProgressWindow::~CProgressWindow()
{
    Close();
}

void CProgressWindow::Open(ProgressKind kind)
{
    // Removes a window left from an earlier run; clearing the flag keeps that run's cancel from
    // stopping this one.
    Close();
    m_cancelled = false;
    m_kind = kind;
    QWidget* owner = AfxGetApp().m_ownerWindow;
    m_window = new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    m_window->setWindowTitle(QString::fromStdString(AfxGetApp().GetTitle()));
    m_window->setWindowModality(Qt::ApplicationModal);
    // A cancelled window is only hidden, so its labels stay valid for updates until Close.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(m_window);
    m_count = new QLabel(m_window);
    m_folder = new QLabel(m_window);
    m_folder->setFixedWidth(kTextWidth);
    m_folder->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(m_window);
    m_cancel = buttons->addButton(QString::fromStdString(ResText(IDS_PROGRESS_CANCEL)), QDialogButtonBox::RejectRole);
    layout->addWidget(m_count);
    layout->addWidget(m_folder);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Esc and the close box reject the window as the button does: all three stop the run.
    QObject::connect(m_window, &QDialog::rejected, m_window, [this] { m_cancelled = true; });
    QObject::connect(m_cancel, &QPushButton::clicked, m_window, [this] { m_window->reject(); });
    Update(0, {});
    m_window->show();
    m_cancel->setFocus(Qt::OtherFocusReason);
    // Lets the window appear before the run starts its work.
    QCoreApplication::processEvents();
}

void CProgressWindow::Update(std::uint64_t filesStamped, const std::string& folder)
{
    // The QPointer turns null if the owner is destroyed and takes the window along. The labels are
    // gone then too, so this test must come before their use.
    if (!m_window) {
        return;
    }
    m_count->setText(QString::fromStdString(ProgressCountText(m_kind, filesStamped)));
    const std::string shown = ShownPath(folder);
    const QString path = QString::fromUtf8(shown.data(), static_cast<int>(shown.size()));
    // The end of a path says where the run is; the middle is what gives way.
    m_folder->setText(QFontMetrics(m_folder->font()).elidedText(QString::fromStdString(ResText(IDS_PROGRESS_FOLDER)) + path,
                                                                 Qt::ElideMiddle, kTextWidth));
}

bool CProgressWindow::CancelRequested()
{
    // The button, Esc and the close box take effect inside this call, so the flag is read after
    // it.
    QCoreApplication::processEvents();
    return m_cancelled;
}

void CProgressWindow::Close()
{
    if (m_window) {
        delete m_window;
    }
    // The labels and the button were deleted with the window as its children. A second Close finds
    // nothing to delete.
    m_count = m_folder = nullptr;
    m_cancel = nullptr;
}

}  // namespace chronak::qt
