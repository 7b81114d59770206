// The folder command.
#include "frontend/qt/stamp_app.h"
#include "frontend/qt/stamp_dlg.h"
#include "stamp/folder_walk.h"

namespace chronak {

void CStampDlg::OnSelectFolder()
{
    UpdateData(true);
    const CTimeValue moment = MakeStampMoment(m_date, m_time);
    // The moment is checked before the browser opens, so a date and time that cannot be stamped
    // end the command without asking for a folder.
    if (!CheckMoment(moment)) {
        return;
    }
    const std::optional<std::string> folder =
        m_folderBrowser->Browse(this, QString::fromUtf8(kFolderBrowserTitle));
    RunFolderCommand(folder, moment, m_nSubfolderChoice);
}

}  // namespace chronak
