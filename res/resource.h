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
#define IDC_STAMP_GIVEN 1003
#define IDC_GIVEN_PATHS 1004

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

// The commands' questions and titles.
#define IDS_FOLDER_BROWSER_TITLE 0x0110
#define IDS_FOLDER_QUESTION 0x0111
#define IDS_SUBFOLDER_QUESTION 0x0112
#define IDS_DAY_AND_TIME 0x0113  // %1 the day, %2 the time of day

// Counts: the one plural rule picks the entry for one or for any other count, %1 the number.
#define IDS_FILES_ONE 0x0120
#define IDS_FILES_MANY 0x0121
#define IDS_FOLDERS_ONE 0x0122
#define IDS_FOLDERS_MANY 0x0123
#define IDS_BOTH 0x0124  // %1 and %2

// A run's progress window and its closing boxes.
#define IDS_PROGRESS_CANCEL 0x0130
#define IDS_PROGRESS_FOLDER 0x0131
#define IDS_STAMPED_SO_FAR 0x0132  // %1 the files
#define IDS_RESTORED_SO_FAR 0x0133  // %1 the files
#define IDS_CANCELLED_NONE 0x0134
#define IDS_CANCELLED_ONE 0x0135  // %1 the files
#define IDS_CANCELLED_MANY 0x0136
#define IDS_STAMPED_NONE 0x0137
#define IDS_STAMPED_ONE 0x0138  // %1 the files
#define IDS_STAMPED_MANY 0x0139
#define IDS_UNREACHED_ONE 0x013A  // %1 what was not reached
#define IDS_UNREACHED_MANY 0x013B
#define IDS_UNREACHED_FIRST_OF_MANY 0x013C  // %1 the count sentence, %2 the first path
#define IDS_UNREACHED_THE_ONE 0x013D  // %1 the count sentence, %2 the path
#define IDS_UNREACHED_LEFT_AS_THEY_WERE 0x013E

// The undo.
#define IDS_UNDO_MENU 0x0140
#define IDS_NOTHING_TO_UNDO 0x0141
#define IDS_RUN_NOT_RECORDED 0x0142
#define IDS_RUN_STILL_GOING 0x0143
#define IDS_RUN_NOT_RECORDED_NOW 0x0144
#define IDS_JOURNAL_UNREADABLE 0x0145  // %1 the journal
#define IDS_RUN_DESCRIPTION 0x0146  // %1 when it ran, %2 the moment it set, %3 the files
#define IDS_UNDO_QUESTION 0x0147  // %1 the run's description
#define IDS_CUT_SHORT 0x0148  // %1 the report
#define IDS_RESTORED_ONE 0x0149  // %1 the files
#define IDS_RESTORED_MANY 0x014A
#define IDS_LEFT_ALONE 0x014B  // %1 the files
#define IDS_LEFT_CHANGED_SINCE 0x014C
#define IDS_LEFT_OTHER_FILE 0x014D
#define IDS_LEFT_GONE 0x014E
#define IDS_LEFT_REFUSED 0x014F
#define IDS_LEFT_BUSY 0x0150
#define IDS_LEFT_UNREACHABLE 0x0151
#define IDS_TO_RETRY_ONE 0x0152  // %1 the files
#define IDS_TO_RETRY_MANY 0x0153
#define IDS_RUN_STEPPED 0x0154  // %1 when it ran, %2 the first moment, %3 the stride, %4 the files
#define IDS_RUN_SHIFTED 0x0155  // %1 when it ran, %2 the offset, %3 the files
#define IDS_RUN_LIKE_REFERENCE 0x0156  // %1 when it ran, %2 the files
#define IDS_WHICH_TIMES 0x0157  // %1 the times a run set
#define IDS_TIME_CREATED 0x0158
#define IDS_TIME_MODIFIED 0x0159
#define IDS_TIME_ACCESSED 0x015A

// A dialog started with paths, or with paths dropped on it.
#define IDS_GIVEN 0x0180  // %1 the files or the folders
#define IDS_GIVEN_FILES_AND_FOLDERS 0x0181  // %1 the files, %2 the folders

// Aufnahmedatum: each photo's recorded date.
#define IDS_WITHOUT_PHOTO_DATE_ONE 0x01A0  // %1 the files
#define IDS_WITHOUT_PHOTO_DATE_MANY 0x01A1
#define IDS_RUN_FROM_PHOTO 0x01A2  // %1 when it ran, %2 the files

// The link label's failure box: the system's own words for ShellExecute's errors.
#define IDS_LINK_FAILED 0x0160  // %1 why
#define IDS_LINK_UNKNOWN_ERROR 0x0161  // %1 the code
#define IDS_SHELL_OUT_OF_RESOURCES 0x0162
#define IDS_SHELL_FILE_NOT_FOUND 0x0163
#define IDS_SHELL_PATH_NOT_FOUND 0x0164
#define IDS_SHELL_ACCESS_DENIED 0x0165
#define IDS_SHELL_OUT_OF_MEMORY 0x0166
#define IDS_SHELL_BAD_FORMAT 0x0167
#define IDS_SHELL_SHARING_VIOLATION 0x0168
#define IDS_SHELL_ASSOCIATION_INCOMPLETE 0x0169
#define IDS_SHELL_DDE_TIMEOUT 0x016A
#define IDS_SHELL_DDE_FAILED 0x016B
#define IDS_SHELL_DDE_BUSY 0x016C
#define IDS_SHELL_NO_ASSOCIATION 0x016D
#define IDS_SHELL_DLL_NOT_FOUND 0x016E
