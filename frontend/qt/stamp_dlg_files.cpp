// The file command.
#include <vector>

#include "ui/selection_buffer.h"
#include "frontend/qt/stamp_app.h"
#include "frontend/qt/stamp_dlg.h"
#include "ui/message_box.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_status.h"

namespace chronak {

bool CStampDlg::CheckMoment(CTimeValue moment)
{
    // -1 has no local reading, and 0 stands for "no time": stamping with it would silently
    // leave every file as it was.
    if (moment.GetTime() > 0) {
        return true;
    }
    AfxGetApp().DoMessageBox(std::string(LoadResString(IDS_NO_STAMP_MOMENT)), MB_OK);
    return false;
}

void CStampDlg::OnSelectFiles()
{
    UpdateData(true);
    const CTimeValue moment = MakeStampMoment(m_date, m_time);
    if (!CheckMoment(moment)) {
        return;
    }
    std::vector<char> selection(kSelectionBufferSize, '\0');
    const std::string_view title = LoadResString(IDS_FILES_TITLE);
    if (m_openFileDialog->DoModal(this, QString::fromUtf8(title.data(), static_cast<int>(title.size())),
                                  selection) != IDOK) {
        return;
    }
    if (AfxGetApp().DoMessageBox(std::string(LoadResString(IDS_FILES_QUESTION)), MB_YESNO) != IDYES) {
        return;
    }
    std::size_t position = 0;
    std::string path;
    while (SplitSelection(selection, position, path)) {
        StampFile(path, moment);
    }
}

}  // namespace chronak
