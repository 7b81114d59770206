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
inline constexpr unsigned AFX_IDP_FAILED_TO_LAUNCH_HELP = 0xF107;
inline constexpr unsigned AFX_IDP_INTERNAL_FAILURE = 0xF108;
inline constexpr unsigned AFX_IDP_COMMAND_FAILURE = 0xF109;
inline constexpr unsigned AFX_IDP_FAILED_MEMORY_ALLOC = 0xF10A;
inline constexpr unsigned IDS_NO_STAMP_MOMENT = 0x0100;     // the moment cannot be composed
inline constexpr unsigned IDS_FILES_TITLE = 0x0101;
inline constexpr unsigned IDS_FILES_QUESTION = 0x0102;
inline constexpr unsigned IDS_NEEDS_DISPLAY = 0x0103;
inline constexpr unsigned AFX_IDP_FILE_CAUSE_BASE = 0xF1A0;  // + cause: file error templates

}  // namespace chronak
