#include "frontend/qt/stamp_dlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "frontend/qt/advanced_dlg.h"
#include "frontend/qt/template_controls.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/message_box.h"

namespace chronak::qt {

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// A host that names this machine: none, "localhost", or its own name.
bool ThisHost(std::string_view host)
{
    return host.empty() || SameLetters(host, "localhost") ||
           SameLetters(host, QSysInfo::machineHostName().toStdString());
}

enum class UrlName { NotAFile, Taken, Refused };

// A file URL's path, percent-decoded to the bytes it names.
UrlName FileUrlName(std::string_view url, std::string& name)
{
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size() || !SameLetters(url.substr(0, kScheme.size()), kScheme)) {
        return UrlName::NotAFile;
    }
    std::string_view rest = url.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        if (!ThisHost(rest.substr(0, slash))) {
            return UrlName::Refused;
        }
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') {
        return UrlName::Refused;
    }
    name.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // A query or a fragment is no part of a name; a name that holds the sign sends it escaped.
        if (c == '?' || c == '#') {
            return UrlName::Refused;
        }
        if (c != '%') {
            name += c;
            continue;
        }
        // Two hexadecimal digits, and never a zero byte, which would end the name early.
        unsigned byte = 0;
        const char* digits = rest.data() + i + 1;
        if (i + 2 >= rest.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2 || byte == 0) {
            return UrlName::Refused;
        }
        name += static_cast<char>(byte);
        i += 2;
    }
    return UrlName::Taken;
}

}  // namespace

// The list as it came, not the toolkit's reading of it: that goes through UTF-16 and makes other
// bytes of a name that is not UTF-8.
DroppedPaths LocalPaths(const QMimeData& data)
{
    DroppedPaths dropped;
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        std::string name;
        switch (FileUrlName(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), name)) {
        case UrlName::NotAFile:
            break;
        case UrlName::Taken:
            dropped.paths.push_back(std::move(name));
            break;
        case UrlName::Refused:
            return {{}, line.toStdString()};
        }
    }
    return dropped;
}

CStampDlg::CStampDlg(QWidget* parent, const CommandContext& context) : QDialog(parent), m_model(context)
{
    for (const int size : {16, 32, 48, 128}) {
        m_icon.addFile(QStringLiteral(":/chronak/chronak-%1.png").arg(size), QSize(size, size));
    }
    // A fixed frame with a close box only, and a task-bar entry of its own (no parent).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAcceptDrops(true);
}

CStampDlg::~CStampDlg() = default;

QWidget* CStampDlg::CreateControl(const ControlTemplate& control)
{
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::DatePicker:
        m_datePicker = std::make_unique<CDateTimePicker>(this, CDateTimePicker::Kind::Date);
        widget = m_datePicker->widget();
        break;
    case ControlKind::TimePicker:
        m_timePicker = std::make_unique<CDateTimePicker>(this, CDateTimePicker::Kind::Time);
        widget = m_timePicker->widget();
        break;
    default:
        widget = CreateTemplateControl(this, control);
        break;
    }
    PlaceTemplateControl(*widget, control, m_baseUnits);
    m_items[control.id] = widget;
    return widget;
}

void CStampDlg::CreateControls(const DialogTemplate& templ)
{
    m_baseUnits = ApplyTemplateFrame(*this, templ);

    QWidget* previous = nullptr;
    for (const ControlTemplate& control : templ.controls) {
        QWidget* widget = CreateControl(control);
        // The labels are in the chain too: a clicked link holds the focus, and Tab goes on from
        // its place in the template.
        if (previous) {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }
    m_model.AttachPickers(*m_datePicker, *m_timePicker);
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_SELECT_FILES)), &QPushButton::clicked, this,
            [this] { m_model.OnFilesButton(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_SELECT_FOLDER)), &QPushButton::clicked, this,
            [this] { m_model.OnFolderButton(); });
}

void CStampDlg::Create()
{
    CreateControls(MainDialogTemplate());
    OnInitDialog();
    // Paths given before the controls existed are waiting in the model. They are shown after
    // OnInitDialog, which sets the focus to a button that ShowGivenPaths hides.
    if (m_model.HasGivenPaths()) {
        ShowGivenPaths();
    }
    CenterWindow();
}

void CStampDlg::GivePaths(const std::vector<std::string>& paths, CStampDialogModel::GivenHow how)
{
    // The model takes the paths in any case. An empty m_items means Create has not run yet, and it
    // will show them itself.
    if (m_model.GivePaths(paths, how) && !m_items.empty()) {
        ShowGivenPaths();
    }
}

void CStampDlg::TakePathsOfLaterStarts(CGivenPathsHandover& handover)
{
    handover.Listen([this](const std::vector<std::string>& later) {
        GivePaths(later, CStampDialogModel::GivenHow::Adding);
        raise();
        activateWindow();
    });
}

void CStampDlg::ShowGivenPaths()
{
    // The controls are built and swapped only the first time; later paths just change the line's
    // text.
    if (GetDlgItem(IDC_STAMP_GIVEN) == nullptr) {
        for (const ControlTemplate& control : GivenPathsControls()) {
            // A child added to a window already on screen stays hidden until it is shown itself.
            CreateControl(control)->show();
        }
        connect(static_cast<QPushButton*>(GetDlgItem(IDC_STAMP_GIVEN)), &QPushButton::clicked, this,
                [this] { m_model.OnGivenPathsButton(); });
        // The one button takes the place of the two in the chain, before the pickers.
        QWidget* previous = GetDlgItem(IDC_STAMP_GIVEN);
        for (const unsigned id : {IDC_DATE, IDC_TIME, IDC_GIVEN_PATHS, IDC_WEB_LINK, IDC_MAIL_LINK}) {
            setTabOrder(previous, GetDlgItem(id));
            previous = GetDlgItem(id);
        }
        // Hidden, not deleted, so their entries in m_items stay valid. Hiding a focused button
        // moves the focus on, so the new button takes it afterwards.
        GetDlgItem(IDC_SELECT_FILES)->hide();
        GetDlgItem(IDC_SELECT_FOLDER)->hide();
        GetDlgItem(IDC_STAMP_GIVEN)->setFocus(Qt::OtherFocusReason);
    }
    static_cast<QLabel*>(GetDlgItem(IDC_GIVEN_PATHS))->setText(QString::fromStdString(m_model.GivenPathsLine()));
}

void CStampDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(*event->mimeData()).Empty()) {
        event->acceptProposedAction();
    }
}

void CStampDlg::dropEvent(QDropEvent* event)
{
    const DroppedPaths dropped = LocalPaths(*event->mimeData());
    if (dropped.Empty()) {
        return;
    }
    event->acceptProposedAction();
    activateWindow();
    if (dropped.refused) {
        AppMessageBox(ResText(IDS_DROP_REFUSED, {*dropped.refused}), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    GivePaths(dropped.paths);
}

int CStampDlg::DoModal()
{
    Create();
    return exec();
}

QWidget* CStampDlg::GetDlgItem(unsigned id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

bool CStampDlg::UpdateData(bool saveAndValidate)
{
    // Start-up passes false and OnOK passes true. No result comes back, so the answer is always
    // true.
    DoDataExchange(saveAndValidate);
    return true;
}

void CStampDlg::DoDataExchange(bool save)
{
    // The first exchange attaches the link controls to their labels; later ones do nothing.
    if (!m_webLink.label()) {
        m_webLink.SubclassWindow(static_cast<QLabel*>(GetDlgItem(IDC_WEB_LINK)));
    }
    if (!m_mailLink.label()) {
        m_mailLink.SubclassWindow(static_cast<QLabel*>(GetDlgItem(IDC_MAIL_LINK)));
    }
    m_model.ExchangePickers(save);
}

bool CStampDlg::OnInitDialog()
{
    // Comes first because it attaches the link objects to their labels before they get their
    // addresses.
    UpdateData(false);
    setWindowIcon(m_icon);  // one icon serves as the big and the small one
    // The maker's addresses are the labels' texts in the template.
    m_mailLink.SetLinkURL(std::string(MainDialogControlText(IDC_MAIL_LINK)));
    m_webLink.SetLinkURL(std::string(MainDialogControlText(IDC_WEB_LINK)));
    m_model.ShowStartValues();
    GetDlgItem(IDC_SELECT_FILES)->setFocus(Qt::OtherFocusReason);
    return true;
}

void CStampDlg::CenterWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        // Without a screen the window stays where it is.
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    // The right and bottom edges are exclusive, so they are formed from the size: left 0 and width
    // 1920 give 1920, where QRect::right() would say 1919.
    const WinPoint position =
        CenteredPosition(WinRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
                         outer.width(), outer.height());
    move(position.x, position.y);
}

void CStampDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame's size is known only once the window is shown: centre again with it.
    if (!m_shownOnce) {
        // Later shows skip this, so a window the user has moved stays in its place.
        m_shownOnce = true;
        CenterWindow();
        // The focus mark shows from the start, not only once Tab has been pressed; showing the
        // window clears the flag, so it is set here.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
}

void CStampDlg::OnOK()
{
    // The exchange runs before accept ends the modal loop.
    UpdateData(true);
    accept();
}

void CStampDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const QAction* undo = menu.addAction(QString::fromStdString(CStampDialogModel::UndoEntryText()));
    const QAction* advanced = menu.addAction(QString::fromStdString(CAdvancedDialogModel::EntryText()));
    // Run once the menu is gone, so that the question is not owned by a closing popup.
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == undo) {
        m_model.OnUndoEntry();
    } else if (chosen == advanced) {
        OpenAdvancedDialog();
    }
}

void CStampDlg::OpenAdvancedDialog()
{
    CAdvancedDlg dialog(m_advanced, this);
    dialog.DoModal();
}

void CStampDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        m_model.OnUndoKey();
        return;
    }
    if (event->key() == Qt::Key_E && modifiers == Qt::ControlModifier) {
        OpenAdvancedDialog();
        return;
    }
    if (event->key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        m_model.OnHelpKey();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // Enter presses the focused button; anywhere else it is the dialog's OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            OnOK();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CStampDlg::paintEvent(QPaintEvent* event)
{
    // A minimized dialog shows its icon instead of its normal background.
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int size = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const WinPoint at = MinimizedIconPosition(width(), height(), size, size);
    m_icon.paint(&painter, at.x, at.y, size, size);
}

}  // namespace chronak::qt
