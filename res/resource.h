// Identifiers of the program's resources and of the controls and commands in them, shared
// by skelvane.rc and the code that loads and answers them.

#define IDD_DEVICE          101
#define IDR_MAINMENU        102
#define IDD_MODE            103

#define IDC_DEVICELIST      1000
#define IDC_MODELIST        1001

#define ID_SET_RESOLUTION   40001
#define ID_SET_DEVICE       40003
