// Resource and control ids of the window program. Plain macros, because the
// Windows resource compiler reads this file as well as the C++ compiler.
#ifndef KVUPLOADER_RES_RESOURCE_H
#define KVUPLOADER_RES_RESOURCE_H

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_KVUPLOADER_DIALOG 102
#define IDR_MAINFRAME 128
// The executable's icon in Explorer: below 128, so that the shell picks it.
#define IDI_FILE 1
#define IDD_PROGRES 130

#define IDC_START 1001
#define IDC_EDIT_MOTPATH 1002
#define IDC_OPEN 1003
#define IDC_PROGRESS 1006
#define IDC_STATIC_ELAPSED 1008
// Two ids on one number on purpose: the version line of the about box and the
// percent text of the progress window are both 1009 in their own templates,
// and never share a window.
#define IDC_STATIC_PERCENT 1009
#define IDC_STATIC_VERSION 1009
#define IDC_COMBO_COMPORT 1010

// The about item's command in the main window's system menu.
#define IDM_ABOUTBOX 0x0010

#endif
