// Resource identifiers.
#pragma once

namespace chronak {

inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDI_APP = 128;
inline constexpr unsigned IDC_SELECT_FILES = 1001;
inline constexpr unsigned IDC_SELECT_FOLDER = 1002;
inline constexpr unsigned IDC_DATE = 1005;
inline constexpr unsigned IDC_TIME = 1006;
inline constexpr unsigned IDC_WEB_LINK = 3000;
inline constexpr unsigned IDC_MAIL_LINK = 3001;

// String table entries.
inline constexpr unsigned AFX_IDP_FILE_NONE = 0xF006;       // name for an unnamed file
inline constexpr unsigned AFX_IDP_FILE_CAUSE_BASE = 0xF1A0;  // + cause: file error templates

}  // namespace chronak
