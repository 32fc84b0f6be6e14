// The code asks by these ids for the program's dialog templates, strings, icon and controls, which
// ProgramResources.cpp registers with the layer.
#pragma once

// The dialog templates have these ids.
#define IDD_ABOUTBOX 100
#define IDD_QUILLMERE_DIALOG 102
#define IDD_STUDENT_EDIT 129
#define IDD_FIND 130

// The strings have these ids.
#define IDS_ABOUTBOX 101

// The icons have these ids.
#define IDR_MAINFRAME 128

// The system-menu commands keep their low four bits zero and stay below the system's own ids. Undo
// and Redo arrive from their keys as WM_COMMAND with the same ids.
#define IDM_ABOUTBOX 0x0010
#define IDM_UNDO 0x0100
#define IDM_REDO 0x0110
#define IDM_FIND 0x0120
#define IDM_EXPORT_CSV 0x0130
#define IDM_IMPORT_CSV 0x0140
// These come from keys only: F3 and Shift+F3.
#define IDM_FIND_NEXT 0x0150
#define IDM_FIND_PREVIOUS 0x0160
#define IDM_PRINT 0x0170
#define IDM_EXPORT_PDF 0x0180
#define IDM_STATISTICS 0x0190
// "Sort by" one of the list's columns is IDM_SORT_FIRST + 0x10 * column.
#define IDM_SORT_FIRST 0x0200

// The roster window's controls (template 102) have these ids.
#define IDC_BUTTON_ADD 3
#define IDC_BUTTON_EDIT 4
#define IDC_BUTTON_DELETE 5
#define IDC_BUTTON_SIMULATE 6
#define IDC_BUTTON_DELETE_ALL 7
#define IDC_COMBO_KEY 1001
#define IDC_COMBO_VALUE 1002
#define IDC_LIST_STUDENTS 1003
#define IDC_STATIC_NOTE 1004

// The Add/Edit dialog's controls (template 129) have these ids.
#define IDC_EDIT_NAME 1000
#define IDC_EDIT_AGE 1001
#define IDC_EDIT_CITY 1002
#define IDC_EDIT_COUNTRY 1003
#define IDC_EDIT_GPA 1004

// The find bar's controls (template 130) have these ids.
#define IDC_FIND_TEXT 1100
#define IDC_FIND_STATUS 1101
#define IDC_FIND_NEXT 1102
#define IDC_FIND_PREVIOUS 1103
