// Resource identifiers: plain #define lines, so that a resource compiler reads them too.
#pragma once

#define IDD_MAIN 102
#define IDD_ADVANCED 103
#define IDI_APP 128
#define IDC_SELECT_FILES 1001
#define IDC_SELECT_FOLDER 1002
#define IDC_DATE 1005
#define IDC_TIME 1006
#define IDC_WEB_LINK 3000
#define IDC_MAIL_LINK 3001
#define IDC_STAMP_GIVEN 1003
#define IDC_GIVEN_PATHS 1004

// The extended dialog's controls, in tab order.
#define IDC_ADV_MODE_GROUP 1100
#define IDC_ADV_MOMENT 1101
#define IDC_ADV_SHIFT 1102
#define IDC_ADV_STEP 1103
#define IDC_ADV_REFERENCE 1104
#define IDC_ADV_PHOTO 1105
#define IDC_ADV_LATER 1106
#define IDC_ADV_EARLIER 1107
#define IDC_ADV_DAYS 1108
#define IDC_ADV_DAYS_UNIT 1109
#define IDC_ADV_HOURS 1110
#define IDC_ADV_HOURS_UNIT 1111
#define IDC_ADV_MINUTES 1112
#define IDC_ADV_MINUTES_UNIT 1113
#define IDC_ADV_SECONDS 1114
#define IDC_ADV_SECONDS_UNIT 1115
#define IDC_ADV_STRIDE 1116
#define IDC_ADV_STRIDE_UNIT 1117
#define IDC_ADV_REFERENCE_PATH 1118
#define IDC_ADV_REFERENCE_BROWSE 1119
#define IDC_ADV_TIMES_GROUP 1120
#define IDC_ADV_CREATED 1121
#define IDC_ADV_MODIFIED 1122
#define IDC_ADV_ACCESSED 1123
#define IDC_ADV_SELECT_FILES 1124
#define IDC_ADV_SELECT_FOLDER 1125
#define IDC_ADV_SOURCES_LABEL 1126
#define IDC_ADV_RANK_METADATA_LABEL 1127
#define IDC_ADV_RANK_METADATA 1128
#define IDC_ADV_RANK_VIDEO_LABEL 1129
#define IDC_ADV_RANK_VIDEO 1130
#define IDC_ADV_RANK_SIDECAR_LABEL 1131
#define IDC_ADV_RANK_SIDECAR 1132
#define IDC_ADV_RANK_NAME_LABEL 1133
#define IDC_ADV_RANK_NAME 1134
#define IDC_ADV_CAMERA_LOCAL 1135
#define IDC_ADV_NAME_PATTERN_LABEL 1136
#define IDC_ADV_NAME_PATTERN 1137
#define IDC_ADV_DAY_TIME_NOTE 1138
#define IDC_ADV_CREATION_NOT_AFTER 1139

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
#define IDS_FILES_CHOSEN 0x0114  // the file question's line of what it changes: %1 the files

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
#define IDS_RUN_NOT_RECORDED_UNTRUSTED 0x015B  // %1 the state folder
#define IDS_UNDO_UNTRUSTED 0x015C  // %1 the state folder
#define IDS_UNDO_ALREADY_GOING 0x015D

// A dialog started with paths, or with paths dropped on it.
#define IDS_GIVEN 0x0180  // %1 the files or the folders
#define IDS_GIVEN_FILES_AND_FOLDERS 0x0181  // %1 the files, %2 the folders
#define IDS_DROP_REFUSED 0x0182  // %1 the dropped name as it came

// Help that could not be shown: why, and where the page lies, so that it can be opened by hand.
#define IDS_HELP_NOT_SHOWN 0x0190  // %1 why, %2 the page
#define IDS_HELP_PAGE_MISSING 0x0191
#define IDS_HELP_NO_PAGE_PROGRAM 0x0192
#define IDS_HELP_PAGE_NOT_OPENED 0x0193

// Aufnahmedatum: each photo's recorded date.
#define IDS_WITHOUT_PHOTO_DATE_ONE 0x01A0  // %1 the files
#define IDS_WITHOUT_PHOTO_DATE_MANY 0x01A1
#define IDS_RUN_FROM_PHOTO 0x01A2  // %1 when it ran, %2 the files
// The sources of a file's moment: each one's name, and the files stamped after it (%1 the count).
#define IDS_SOURCE_METADATA 0x01A3
#define IDS_SOURCE_VIDEO 0x01A4
#define IDS_SOURCE_SIDECAR 0x01A5
#define IDS_SOURCE_NAME 0x01A6
#define IDS_SOURCE_METADATA_COUNT 0x01A7
#define IDS_SOURCE_VIDEO_COUNT 0x01A8
#define IDS_SOURCE_SIDECAR_COUNT 0x01A9
#define IDS_SOURCE_NAME_COUNT 0x01AA
#define IDS_STAMPED_BY_SOURCE_ONE 0x01AB  // %1 the files, %2 the counts by source
#define IDS_STAMPED_BY_SOURCE_MANY 0x01AC
#define IDS_PLANNED_BY_SOURCE_ONE 0x01AD  // %1 the files, %2 the counts by source
#define IDS_PLANNED_BY_SOURCE_MANY 0x01AE
#define IDS_NO_SOURCE_CHOSEN 0x01AF
#define IDS_PATTERN_REFUSED 0x01B0  // %1 the pattern, %2 why
#define IDS_PATTERN_EMPTY 0x01B1
#define IDS_PATTERN_TOO_LONG 0x01B2
#define IDS_PATTERN_NO_NAME 0x01B3
#define IDS_PATTERN_REPEATED 0x01B4
#define IDS_PATTERN_NO_YEAR 0x01B5
#define IDS_PATTERN_NO_MONTH 0x01B6
#define IDS_PATTERN_NO_DAY 0x01B7
#define IDS_PATTERN_INCOMPLETE_TIME 0x01B8
// The extended dialog: its entry in the main dialog's menu, its caption and controls.
#define IDS_ADV_MENU 0x01C0
#define IDS_ADV_CAPTION 0x01C1
#define IDS_ADV_MODE_GROUP 0x01C2
#define IDS_ADV_MOMENT 0x01C3
#define IDS_ADV_SHIFT 0x01C4
#define IDS_ADV_STEP 0x01C5
#define IDS_ADV_REFERENCE 0x01C6
#define IDS_ADV_PHOTO 0x01C7
#define IDS_ADV_LATER 0x01C8
#define IDS_ADV_EARLIER 0x01C9
#define IDS_ADV_DAYS_UNIT 0x01CA
#define IDS_ADV_HOURS_UNIT 0x01CB
#define IDS_ADV_MINUTES_UNIT 0x01CC
#define IDS_ADV_SECONDS_UNIT 0x01CD
#define IDS_ADV_STRIDE_UNIT 0x01CE
#define IDS_ADV_NO_REFERENCE 0x01CF
#define IDS_ADV_REFERENCE_BROWSE 0x01D0
#define IDS_ADV_TIMES_GROUP 0x01D1
#define IDS_ADV_CREATED 0x01D2
#define IDS_ADV_MODIFIED 0x01D3
#define IDS_ADV_ACCESSED 0x01D4
#define IDS_ADV_FILES_BUTTON 0x01D5
#define IDS_ADV_FOLDER_BUTTON 0x01D6
#define IDS_ADV_REFERENCE_TITLE 0x01D7
// Its questions: "Die Zeiten %1 ..." with %1 the files or the folder's files.
#define IDS_ADV_OF_FILES 0x01D8  // %1 the files
#define IDS_ADV_OF_FOLDER 0x01D9
#define IDS_ADV_ASK_MOMENT 0x01DA  // %1 whose times, %2 the moment
#define IDS_ADV_ASK_SHIFT 0x01DB  // %1 whose times, %2 the offset
#define IDS_ADV_ASK_STEP 0x01DC  // %1 whose times, %2 the first moment, %3 the stride
#define IDS_ADV_ASK_REFERENCE 0x01DD  // %1 whose times, %2 the reference file
#define IDS_ADV_ASK_PHOTO 0x01DE  // %1 whose times
#define IDS_ADV_ONLY_TIMES 0x01DF  // %1 the times chosen, when not all three
// An offset: "+1 Std. 00 Min.", "-2 Tage 3 Std. 05 Min. 30 Sek.".
#define IDS_ADV_OFFSET 0x01E0  // %1 the sign, %2 the hours (after the days, if any), %3 the minutes
#define IDS_ADV_OFFSET_DAYS_ONE 0x01E1  // %1 the days, %2 the hours
#define IDS_ADV_OFFSET_DAYS_MANY 0x01E2
#define IDS_ADV_OFFSET_SECONDS 0x01E3  // %1 the offset up to the minutes, %2 the seconds
#define IDS_SECONDS_ONE 0x01E4  // %1 the seconds
#define IDS_SECONDS_MANY 0x01E5
// Its refusals.
#define IDS_ADV_FIELD_RANGE 0x01E6  // %1 the field, %2 and %3 the range, %4 what it holds
#define IDS_ADV_FIELD_DAYS 0x01E7
#define IDS_ADV_FIELD_HOURS 0x01E8
#define IDS_ADV_FIELD_MINUTES 0x01E9
#define IDS_ADV_FIELD_SECONDS 0x01EA
#define IDS_ADV_FIELD_STRIDE 0x01EB
#define IDS_ADV_NO_TIME_CHOSEN 0x01EC
#define IDS_ADV_NO_REFERENCE_CHOSEN 0x01ED
// A reference file that cannot lend its times, said before any file is touched.
#define IDS_REFERENCE_UNREADABLE 0x01EE  // %1 the reference
#define IDS_REFERENCE_NOT_A_FILE 0x01EF  // %1 the reference
#define IDS_REFERENCE_TIME_UNSTORABLE 0x01F0  // %1 the reference, %2 which time, %3 its day and time (UTC)
// The photo mode's fields in the extended dialog.
#define IDS_ADV_SOURCES_LABEL 0x01F1
#define IDS_ADV_CAMERA_LOCAL 0x01F2
#define IDS_ADV_NAME_PATTERN_LABEL 0x01F3
#define IDS_ADV_DAY_TIME_NOTE 0x01F4
#define IDS_ADV_FIELD_RANK 0x01F5  // %1 the source
#define IDS_ADV_RANK_TWICE 0x01F6  // %1 the rank, %2 and %3 the sources

// chronak-stamp: a dry run's count, and its usage errors.
#define IDS_PLANNED_NONE 0x01F8
#define IDS_PLANNED_ONE 0x01F9  // %1 the files
#define IDS_PLANNED_MANY 0x01FA
#define IDS_CLI_GIVEN_TWICE 0x01FB  // %1 the option
#define IDS_CLI_NULL_WITHOUT_VERBOSE 0x01FC
#define IDS_CLI_NEEDS_VALUE 0x0200  // %1 the option
#define IDS_CLI_NEEDS_MOMENT 0x0201  // %1 the option
#define IDS_CLI_NEEDS_FILE 0x0202  // %1 the option
#define IDS_CLI_BAD_SHIFT 0x0203  // %1 the value given
#define IDS_CLI_BAD_STEP 0x0204  // %1 the value given
#define IDS_CLI_BAD_TIMES 0x0205  // %1 the value given
#define IDS_CLI_BAD_MOMENT 0x0206  // %1 the value given
#define IDS_CLI_UNKNOWN_OPTION 0x0207  // %1 the option
#define IDS_CLI_UNDO_ALONE 0x0208
#define IDS_CLI_UNDO_WITHOUT_RULE 0x0209  // %1 the options of the modes
#define IDS_CLI_ONE_RULE 0x020A  // %1 the options of the modes
#define IDS_CLI_RULE_WITHOUT_MOMENT 0x020B  // %1 the option
#define IDS_CLI_STEP_NEEDS_MOMENT 0x020C
#define IDS_CLI_NO_MOMENT 0x020D
#define IDS_CLI_NO_PATH 0x020E
#define IDS_CLI_BAD_SOURCES 0x020F  // %1 the value given, %2 the words of the sources
#define IDS_CLI_BAD_DAY_TIME 0x0215  // %1 the value given
#define IDS_CLI_ONLY_WITH_MODE 0x0216  // %1 the option, %2 the mode's option
// What a run of it says as it goes and at its end.
#define IDS_CLI_UNREACHED 0x0210  // %1 the path
#define IDS_CLI_NO_PHOTO_DATE 0x0211  // %1 the path
#define IDS_CLI_OUTPUT_GONE 0x0212  // %1 the sentence that counts the stamped files
#define IDS_CLI_FROM_SOURCE 0x0213  // %1 a line of a file, %2 the source its moment came from
#define IDS_CLI_STAMPED_SO_FAR 0x0214  // %1 the files
// Its usage and --help: %1 the program's name.
#define IDS_CLI_SYNOPSIS 0x0220
#define IDS_CLI_SEE_HELP 0x0221
#define IDS_CLI_HELP 0x0222
#define IDS_ADV_CREATION_NOT_AFTER 0x01F7
#define IDS_ADV_ASK_CREATION_NOT_AFTER 0x0230  // %1 whose times
#define IDS_RUN_CREATION_NOT_AFTER 0x0231  // %1 when it ran, %2 the files
#define IDS_CREATION_IN_ORDER_ONE 0x0232  // %1 the files
#define IDS_CREATION_IN_ORDER_MANY 0x0233
#define IDS_CLI_CREATION_IN_ORDER 0x0234  // %1 the path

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
