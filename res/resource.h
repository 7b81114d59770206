// Resource identifiers: plain #define lines, so that a resource compiler reads them too.
#pragma once

#define IDD_MAIN 102
#define IDI_APP 128
#define IDC_SELECT_FILES 1001
#define IDC_SELECT_FOLDER 1002
#define IDC_DATE 1005
#define IDC_TIME 1006
#define IDC_WEB_LINK 3000
#define IDC_MAIL_LINK 3001

// String table entries.
#define AFX_IDP_FILE_NONE 0xF006  // name for an unnamed file
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 0xF107
#define AFX_IDP_INTERNAL_FAILURE 0xF108
#define AFX_IDP_COMMAND_FAILURE 0xF109
#define AFX_IDP_FAILED_MEMORY_ALLOC 0xF10A
#define IDS_NO_STAMP_MOMENT 0x0100  // the moment cannot be stored: %1 %2 first day and time, %3 %4 last
#define IDS_FILES_TITLE 0x0101
#define IDS_FILES_QUESTION 0x0102
#define IDS_NEEDS_DISPLAY 0x0103
#define IDS_ALL_FILES_FILTER 0x0104  // the open-file dialog's one filter
#define IDS_TOO_MANY_FILES 0x0105
#define IDS_FILE_DIALOG_FAILED 0x0106  // the open-file dialog failed: %1 its error code
#define AFX_IDP_FILE_CAUSE_BASE 0xF1A0  // + cause: file error templates
