/* Front door of the custom controls: the platform's own window classes and their registration,
 * the three-dimensional look with its check pictures, the image list, the tooltip, the font lists
 * and font substitution, and the edit selection functions. Every entry is an undecorated __stdcall
 * export of qwcore unless it says otherwise. */
#ifndef QW_CONTROLS_CONTROLS_H
#define QW_CONTROLS_CONTROLS_H

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <unknwn.h>
#include <stddef.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* ---- class registration -------------------------------------------------------------------- */

/* Records the module instance and the new-shell flag, binds the common-controls library, then
 * registers every custom window class; answers the tab container's registration (1 or 0). A
 * second call finds the classes registered and answers 1. */
int QWAPI QWC_RegisterAllClasses(HINSTANCE module);
/* Unregisters the classes, frees the common-controls library, deletes the tab container's brush. */
void QWAPI QWC_UnregisterAllClasses(void);
/* The load step of qwcore (attach and detach): the one call of the two above. */
int QWAPI shRegisterSharedClasses(HINSTANCE module);
void QWAPI shUnregisterSharedClasses(HINSTANCE module);

/* The tooltip's own window procedure (when the class is not a copy of the system's), and the
 * procedure of tool windows it subclasses (tool flag 0x10), which relays their mouse messages. */
LRESULT CALLBACK QWTooltipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWTooltipSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Registers "QWTooltips16_90": a copy of the system tooltip class or the own class. */
int QWAPI QWTooltips_Register(void);

/* The class names of the controls registered here. */
#define QW_TOOLTIP_CLASS "QWTooltips16_90"
#define QW_TAB_CONTAINER_CLASS "QWTabCtrl90"

/* ---- list controls ------------------------------------------------------------------------ */

/* The list controls' classes: copies of the common-controls classes when the library is bound
 * (list view, header, tree view), else the platform's own procedures below; the check list is
 * always the platform's own, a superclass of "listbox". */
#define QW_LISTVIEW_CLASS "QWListView32_90"
#define QW_HEADER_CLASS "QWHeader32_90"
#define QW_TREEVIEW_CLASS "QWTreeView32_90"
#define QW_CHECKLIST_CLASS "QWCheckList32_90"

/* The header: HDM_GETITEMCOUNT to HDM_HITTEST and the HDN_* notifications in their ANSI forms. */
LRESULT CALLBACK QWHeaderProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The list view: the ANSI list-view messages LVM_GETBKCOLOR to LVM_GETISEARCHSTRINGA (without
 * 0x101F and 0x1020) and QWLVM_SORTITEMS; its label edit's subclass procedure. */
LRESULT CALLBACK QWListViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWListViewEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* LVM_SORTITEMS with lParam pointing to {comparison, value}. */
#define QWLVM_SORTITEMS 0x10C8
typedef struct QWLVSORT {
    PFNLVCOMPARE compare;
    LPARAM value;
} QWLVSORT;
/* Sends QWLVM_SORTITEMS to the window; answers its answer. */
LRESULT QWAPI QWListView_SortItems(HWND window, PFNLVCOMPARE compare, LPARAM value);

/* The tree view and its label edit's subclass procedure. */
LRESULT CALLBACK QWTreeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWTreeEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Work on any tree-view window through its messages. ExpandAll with a null item or TVI_ROOT
 * expands every root; GetLevel answers the number of ancestors (0 for a root or a null window);
 * SetIntegralHeight fits the window to whole visible items (0 when none is visible);
 * SortAllCB sorts the record's item's children and theirs, recursively. */
void QWAPI QWTreeView_ExpandAll(HWND window, HTREEITEM item);
int QWAPI QWTreeView_GetLevel(HWND window, HTREEITEM item);
int QWAPI QWTreeView_SetIntegralHeight(HWND window);
BOOL QWAPI QWTreeView_SortAllCB(HWND window, TVSORTCB* sort);

/* The check list: check messages (wParam index; answers 0, the flag, or -1 for a bad index) and
 * the notification sent when clicks or the space bar change checks. */
LRESULT CALLBACK QWCheckListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
#define QWCL_SETCHECK 0x1400
#define QWCL_GETCHECK 0x1401
#define QWCLN_CHECKCHANGED (-1100)

/* ---- tab control -------------------------------------------------------------------------- */

/* "QWTabControl32_90": the platform's own tab control (there is no system copy). It answers the
 * ANSI TCM_* messages and the QWTCM_* messages below, and sends NM_* and TCN_* notifications. */
#define QW_TABCONTROL_CLASS "QWTabControl32_90"
LRESULT CALLBACK QWTCProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The flags word: its low 16 bits are the style's (TCS_*); the high bits are these options. The
 * position bits are tested in this order; none of them puts the tabs at the top. */
#define QWTCS_LEFT 0x00010000
#define QWTCS_RIGHT 0x00020000
#define QWTCS_BOTTOM 0x00040000
#define QWTCS_LEFTANDRIGHT 0x00080000
#define QWTCS_TOPANDBOTTOM 0x00100000
#define QWTCS_BOLDSELECTED 0x00200000
#define QWTCS_ALIGNEND 0x00400000
#define QWTCS_IMAGEAFTER 0x00800000
#define QWTCS_NOTEXT 0x01000000
#define QWTCS_NOIMAGES 0x02000000
#define QWTCS_PERPENDICULAR 0x04000000
#define QWTCS_TOOLTIPS 0x08000000
#define QWTCS_SELECTEDFAR 0x10000000

#define QWTCM_GETBKCOLOR 0x1300
#define QWTCM_SETBKCOLOR 0x1301
#define QWTCM_GETTEXTCOLOR 0x1323
#define QWTCM_SETTEXTCOLOR 0x1324
#define QWTCM_GETTABCOLOR 0x1325
#define QWTCM_SETTABCOLOR 0x1326
#define QWTCM_SETFLAGS 0x1364 /* lParam: the new flags word */

/* The extended item of TCM_INSERTITEMA, TCM_SETITEMA and TCM_GETITEMA: a TCITEMA of the first
 * form (28 bytes) followed by the extended fields, which the mask bits from 0x200 up name. */
#define QWTCIF_VISIBLE 0x0200
#define QWTCIF_DISABLED 0x0400
#define QWTCIF_BITMAP 0x0800
#define QWTCIF_BACKCOLOR 0x1000
#define QWTCIF_TABCOLOR 0x2000
#define QWTCIF_TEXTCOLOR 0x4000
#define QWTCIF_TIPTEXT 0x8000
typedef struct QWTCITEM {
    UINT mask;
    DWORD reserved_state;
    DWORD reserved_state_mask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    HBITMAP bitmap;
    COLORREF backdrop;
    COLORREF tab_colour;
    COLORREF text_colour;
    LPSTR pszTipText;
    int cchTipTextMax;
    BOOL disabled;
    BOOL visible;
} QWTCITEM;
#define QWTCITEM_FIRST_FORM_SIZE 28 /* all that a mask without extended bits reads */
#ifdef __cplusplus
static_assert(sizeof(QWTCITEM) == 60 && offsetof(QWTCITEM, bitmap) == 28 && offsetof(QWTCITEM, pszTipText) == 44,
              "QWTCITEM layout");
#endif

/* TCN_SELCHANGING and TCN_SELCHANGE carry the previous and the new index after the header. */
typedef struct QWNMTCSELECTION {
    NMHDR hdr;
    int previous;
    int next;
} QWNMTCSELECTION;
/* TCN_KEYDOWN: the key and the key flags (WM_KEYDOWN's lParam) directly behind the header. */
#pragma pack(push, 1)
typedef struct QWNMTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} QWNMTCKEYDOWN;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(QWNMTCKEYDOWN) == 18, "QWNMTCKEYDOWN layout");
#endif

/* ---- tab container ------------------------------------------------------------------------ */

/* "QWTabCtrl90" shows a row of equally wide, chamfered tabs above a framed body and switches page
 * windows. Its creation parameter points to five 32-bit words, the third being the height of the
 * tab row. The owner adds tabs with a tab record (the container keeps its own copy and text). */
typedef struct QWTABITEM {
    LPSTR text;
    DWORD flags; /* QWTABF_* */
    LONG id;     /* set from the add-tab message */
    RECT rect;   /* set by the container */
    HWND page;
} QWTABITEM;
#define QWTABF_SELECTED 0x0001
#define QWTABF_HASPAGE 0x0200

/* Messages to the container (wParam: the tab id, where one is named). */
#define QWTABM_ADDTAB 1224      /* lParam: QWTABITEM*; answers the id */
#define QWTABM_REMOVETAB 1225   /* 0 removed, 1 no such tab */
#define QWTABM_SETPAGE 1226     /* lParam: the page window; 0 done, 1 no such tab or a null window */
#define QWTABM_PROPAGATE 1227   /* passed on to every descendant whose parent is a container */
#define QWTABM_SELECTTAB 1228   /* as a click inside the tab */
#define QWTABM_BROADCAST 1229   /* lParam: a message, sent to every descendant whose parent is a container */
#define QWTABM_GETSELPAGE 1230  /* the id of the selected tab with a page window, else 0 */
#define QWTABM_SENDTOPAGES 1231 /* lParam: a message, sent to the page windows of the selected tabs */
/* Notifications: to the parent (wParam the id, lParam the QWTABITEM*), and to the descendants. */
#define QWTABN_SELECTING 1244   /* a non-zero answer vetoes the selection */
#define QWTABN_SELECTED 1245    /* a tab without a page window of its own is being selected */
#define QWTABN_PAGECHANGED 1246 /* the selection or the size of the container changed */

/* The container's window procedure; the enumeration callbacks of its broadcasts (lParam: a MSG
 * whose message, wParam and lParam are sent), of showing (lParam: the show command) and of
 * closing page windows; and a fixed entry for hosts to link against (answers 0). */
LRESULT CALLBACK qwTabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL CALLBACK QWTabMsgAllChildren(HWND window, LPARAM message);
BOOL CALLBACK QWTabShowChildWindows(HWND window, LPARAM command);
BOOL CALLBACK QWTabCloseChildWindows(HWND window, LPARAM unused);
int QWAPI qwTabHardLink(void);

/* ---- toolbars ------------------------------------------------------------------------------ */

/* A frame's toolbar set: up to sixteen bars of the frame's menu and sixteen of the active sheet's,
 * docked on a side of the frame's client area or floating. The record is the set's own; callers
 * hold it as a handle. Groups are bars, named by their ids 500 to 599. */
typedef struct ToolBar ToolBar;
struct obthis;
struct qwstg_context;

/* Set flags. */
#define QWTB_CUSTOMIZABLE 0x0001
#define QWTB_SCRIPTFRAME 0x0002
#define QWTB_TEXTMODE 0x0004
#define QWTB_TIPSMODE 0x0008
#define QWTB_LAYOUTPENDING 0x0010
#define QWTB_SHAREDSLOTS 0x0020
#define QWTB_PAINTER 0x0040

/* Group classes, alignments and flags. */
#define QWTB_CLASS_FRAME 1000
#define QWTB_CLASS_SHEET 1001
#define QWTB_ALIGN_LEFT 0
#define QWTB_ALIGN_TOP 1
#define QWTB_ALIGN_RIGHT 2
#define QWTB_ALIGN_BOTTOM 3
#define QWTB_ALIGN_FLOAT 4
#define QWTG_MOMENTARY 0x0001
#define QWTG_EXCLUSIVE 0x0002
#define QWTG_CONTROLS 0x0004
#define QWTG_KEEPBACKGROUND 0x0008
#define QWTG_ABUTS 0x0010
#define QWTG_LAYOUTPENDING 0x0020
#define QWTB_FIRST_GROUP_ID 500
#define QWTB_GROUP_ID_COUNT 100

/* Item kinds and states. */
#define QWTI_BUTTON 0
#define QWTI_CONTROL 1
#define QWTI_DROPDOWN 2
#define QWTI_COLOR 3
#define QWTI_VALUE 4
#define QWTI_SEPARATOR_ID 0xFFFF
#define QWTIS_DOWN 0x0001
#define QWTIS_DISABLED 0x0002
#define QWTIS_CHECKED 0x0004
#define QWTIS_INDETERMINATE 0x0008
#define QWTIS_DROPDOWN 0x0010
#define QWTIS_GREYED 0x0020
#define QWTIS_HOT 0x0040
#define QWTI_VALUE_TEXT_SIZE 41 /* 40 characters and the terminator */

/* Notification codes, in the high word of WM_COMMAND to the notify window (low word: the group id,
 * lParam: the group's window, unless said otherwise). */
#define QWTBN_SHOWN 100
#define QWTBN_HIDDEN 101
#define QWTBN_LEFT 102
#define QWTBN_RIGHT 103
#define QWTBN_TOP 104
#define QWTBN_BOTTOM 105
#define QWTBN_FLOATED 106
#define QWTBN_PRESSED 107
#define QWTBN_DRAGGED 108
#define QWTBN_CUSTOMIZE 109
#define QWTBN_TEXTMODE 110
#define QWTBN_MENUHELP 111
#define QWTBN_DOUBLECLICK 112
#define QWTBN_TIPSMODE 113
#define QWTBN_NEW 114
/* WM_NOTIFY codes: a drop part of a set without session, a colour button, a value button. */
#define QWTBN_DROPDOWN 115
#define QWTBN_COLORCLICK (-1001)
#define QWTBN_WELLOPEN (-1000)
#define QWTBN_VALUECLICK (-601)

/* A toolbar item. Drop-down lists hand arrays of these to "ButtonDD32_90", which writes each
 * record's rectangle as left, top, right, bottom; a bar's own items keep left, top, width,
 * height. The painter reads only the left and top. */
typedef struct ToolItem {
    WORD kind;
    HMENU menu;          /* the popup that holds its menu item (WM_MENUSELECT) */
    WORD id;             /* command id; QWTI_SEPARATOR_ID is a separator */
    RECT rect;
    WORD state;          /* TIS_* */
    char* text;          /* caption, a comma, the tip */
    HBITMAP picture, down_picture;
    int centre_offset;   /* half the control's height */
    int no_size;         /* a control without explicit size */
    int visible;
    HWND control;
    WORD order, space;
    void* menu_item;     /* the menu item object (a counted reference) */
    struct ToolItem* parent_dropdown; /* the drop-down button whose list holds it */
    int drop_shown;      /* laid out with its drop part, or as a live control */
    struct ToolItem* choice;          /* a drop-down button's current choice */
    WORD shown_id;
    unsigned long colour;             /* colour button: the stored colour value */
    char value_text[QWTI_VALUE_TEXT_SIZE];
    long value;
    unsigned long transparency, down_transparency; /* 0x20000000 plus an RGB colour, or 0 */
    int picture_shared, down_picture_shared;       /* the session's shared pictures: released, not deleted */
} ToolItem;

/* The descriptor of FN_ToolGroupCreate and the answer of FN_ToolGroupInfo. */
typedef struct ToolGroupInfo {
    WORD group_class;
    WORD bar;
    HWND owner;
    long visible;
    WORD alignment;
    WORD docked_alignment;
    long offset;
    long row; /* negative: one below the last row of the side */
    long float_left, float_top, float_width, float_height;
    const char* caption;
    WORD flags;
} ToolGroupInfo;

/* The descriptor of FN_ToolItemAddControl. */
typedef struct ToolControlInfo {
    WORD kind;
    WORD id;
    const char* class_name;
    DWORD style;
    long width, height; /* either below 1: no explicit size */
    WORD shown_id;
    BYTE dropdown[8];
} ToolControlInfo;

/* The menu part of a window's creation block: its menu bar, its menu item records and their
 * count. The window layer's block embeds it; the records are read through the controls' rows. */
typedef struct QW_TOOLBAR_MENU {
    HMENU menu_bar;
    void** items;
    long count;
} QW_TOOLBAR_MENU;

/* What the toolbars read of one menu item record (through the controls' menu_item row). */
typedef struct QW_TOOLBAR_MENU_ITEM {
    void* object;      /* the menu item object */
    HWND owner;        /* the window whose menu holds the item */
    HMENU menu;        /* the menu that holds the item */
    HMENU popup;       /* the pop-up of an item with sub-items, else null */
    unsigned short id; /* the command id */
    void** children;   /* the sub-item objects, null-terminated, or null */
    int kind;          /* QW_MENU_ENTRY_POPUP for an entry built for a pop-up menu, else 0 */
} QW_TOOLBAR_MENU_ITEM;
#define QW_MENU_ENTRY_POPUP 1

#ifdef __cplusplus
/* The interface {00e541cd-af00-11d1-bb3e-000086095dda} of a client window's object: its fifth
 * operation adjusts the rectangle the bars leave free before the client is sized to it. */
struct IQWClientAdjust : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    virtual HRESULT STDMETHODCALLTYPE AdjustRect(RECT* rect) = 0;
};
/* The settings interface {00E541AC-AF00-11D1-BB3E-000086095DDA} of a palette's creator: open a key
 * for reading, then read named values of it as texts (S_OK, or a failure when missing). */
struct IQWSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OpenKey(const char* key, DWORD access) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadString(const char* name, char* buffer, int size) = 0;
};
#endif

/* WM_NOTIFY records of the set: a drop part of a set without session (QWTBN_DROPDOWN, wParam the
 * group id), a colour button (QWTBN_COLORCLICK) and a value button (QWTBN_VALUECLICK). */
typedef struct QWTOOLBAR_NMDROPDOWN {
    NMHDR hdr;
    HWND owner;
    int group;
    int item;
    RECT rect; /* the item in screen coordinates */
    int alignment;
} QWTOOLBAR_NMDROPDOWN;
typedef struct QWTOOLBAR_NMCOLOR {
    NMHDR hdr;
    unsigned long colour;
} QWTOOLBAR_NMCOLOR;
typedef struct QWTOOLBAR_NMVALUE {
    NMHDR hdr;
    char text[QWTI_VALUE_TEXT_SIZE];
    long value;
} QWTOOLBAR_NMVALUE;

/* The drop-down button "ButtonDD32_90": an invisible owner that keeps the focus, and its palette
 * "QWButtonDDChild90" of toolbar buttons. The creation parameter of the owner, packed: */
#define QW_BUTTONDD_CLASS "ButtonDD32_90"
#define QW_BUTTONDD_CHILD_CLASS "QWButtonDDChild90"
#pragma pack(push, 1)
typedef struct QWBUTTONDD_CREATE {
    long count;          /* commands */
    long columns;
    const WORD* ids;     /* the command ids, when there are no item records */
    ToolBar* set;
    HWND notify;         /* WM_MENUSELECT and the chosen WM_COMMAND */
    WORD id;             /* the opening toolbar item */
    HINSTANCE texts;     /* texts of ids outside 600 to 1256 */
    HINSTANCE tip_texts; /* texts of ids 600 to 1256 */
    RECT button;         /* screen coordinates */
    WORD placement;      /* 0 below, 1 left, 2 above, 3 right; any other below */
    ToolItem** items;    /* or null */
} QWBUTTONDD_CREATE;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(QWBUTTONDD_CREATE) == 52 && offsetof(QWBUTTONDD_CREATE, button) == 30,
              "QWBUTTONDD_CREATE layout");
#endif
LRESULT CALLBACK QWButtonDDProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWButtonDDChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The colour well "Well32_90" (beside a colour button; keeps the focus) with its pop-up grid
 * "QWWellChild90". The creation parameter, packed; the alignment 1 opens to the left, 2 above, 3 to
 * the right, any other below. The owner gets WM_NOTIFY QWTBN_WELLOPEN (answer non-zero: no
 * "Transparent") and QWTBN_COLORCLICK with the chosen colour. */
#define QW_WELL_CLASS "Well32_90"
#define QW_WELL_CHILD_CLASS "QWWellChild90"
#pragma pack(push, 1)
typedef struct QWWELL_CREATE {
    unsigned long colour; /* written with the button's current colour */
    ToolBar* set;
    HWND owner;
    WORD id;              /* the colour button's command id */
    RECT button;          /* screen coordinates */
    WORD alignment;
} QWWELL_CREATE;
#pragma pack(pop)
LRESULT CALLBACK QWWellProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWWellChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The button palette "CPalette32_90" (beside a drop-down button; keeps the focus) with its pop-up
 * "QWCPaletteChild90"; its entries come from the settings object (IQWSettings). Packed. */
#define QW_PALETTE_CLASS "CPalette32_90"
#define QW_PALETTE_CHILD_CLASS "QWCPaletteChild90"
#pragma pack(push, 1)
typedef struct QWPALETTE_CREATE {
    char name[10];
    ToolBar* set;
    HWND owner;
    WORD id;
    RECT button;
    WORD alignment;
    IUnknown* settings;
} QWPALETTE_CREATE;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(QWWELL_CREATE) == 32 && sizeof(QWPALETTE_CREATE) == 42, "creation record layouts");
#endif
LRESULT CALLBACK QWCPaletteProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWCPaletteChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The set. */
ToolBar* QWAPI FN_ToolBarInit(struct qwstg_context* context, struct obthis* session, HWND client, int bottom_reserve);
ToolBar* QWAPI FN_ToolBarInitForMenuPainter(HWND window, struct qwstg_context* context);
void QWAPI FN_ToolBarUninit(ToolBar* set);
ToolBar* QWAPI FN_ToolBarSetFlags(ToolBar* set, int flags);
void QWAPI FN_ToolBarSetFrame(ToolBar* set, HWND frame);
HWND QWAPI FN_ToolBarSetDropDown(ToolBar* set, HWND window);
void QWAPI FN_ToolBarSetFont(ToolBar* set, const char* face, int height, HBITMAP sample_bitmap, const char* sample_text);
int QWAPI FN_ToolBarShowText(ToolBar* set, int on);
int QWAPI FN_ToolBarShowTips(ToolBar* set, int on);
int QWAPI FN_ToolBarTextMode(ToolBar* set);
int QWAPI FN_ToolBarTipsMode(ToolBar* set);
HWND QWAPI FN_ToolBarTipsControl(ToolBar* set);
/* Frame layout: flags 2 erase the side windows, 8 only a pending layout, 0x10 redraw the frame's
 * other children, 0x20 use the given rectangle. */
void QWAPI FN_ToolBarSize(ToolBar* set, int flags);
void QWAPI FN_ToolBarSizeRect(ToolBar* set, int flags, RECT* rect);
void QWAPI FN_ToolBarSizeFloat(ToolBar* set, int group);
void QWAPI FN_ToolBarBorderSpace(ToolBar* set, RECT* out);
void QWAPI FN_ToolBarActivate(ToolBar* set, int active);
void QWAPI FN_ToolBarInitMenu(ToolBar* set, int reset);
void QWAPI FN_ToolBarShowAll(ToolBar* set, int show);
void QWAPI FN_ToolBarPaint(HWND window, HDC dc, int shift);
void QWAPI FN_ToolBarPaintItem(ToolBar* set, ToolItem* item, HDC dc, HDC memory1, HDC memory2);
void QWAPI FN_ToolBarSysColorChange(ToolBar* set);
LRESULT CALLBACK FN_ToolBarFixedWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK FN_ToolBarFloatWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* Groups. */
long QWAPI FN_ToolGroupCreate(ToolBar* set, const ToolGroupInfo* info);
void QWAPI FN_ToolGroupDestroy(ToolBar* set, int group);
void QWAPI FN_ToolGroupRemove(ToolBar* set, int group);
void QWAPI FN_ToolGroupReset(ToolBar* set, int group);
void QWAPI FN_ToolGroupEnable(ToolBar* set, int group, int enable);
HWND QWAPI FN_ToolGroupFind(ToolBar* set, int group);
int QWAPI FN_ToolGroupFirst(ToolBar* set);
int QWAPI FN_ToolGroupNext(ToolBar* set);
int QWAPI FN_ToolGroupInfo(ToolBar* set, int group, ToolGroupInfo* out);
int QWAPI FN_ToolGroupMove(ToolBar* set, int group, int alignment);
void QWAPI FN_ToolGroupSetCaption(ToolBar* set, int group, const char* text);
void QWAPI FN_ToolGroupSetClass(ToolBar* set, int group, int group_class);
void QWAPI FN_ToolGroupSetRow(ToolBar* set, int group, int row, int offset, int insert);
int QWAPI FN_ToolGroupShow(ToolBar* set, int group, int visible, int notify);
int QWAPI FN_ToolGroupComp(void* a, void* b);

/* Items (owner and id find items across all groups of that owner). */
ToolItem* QWAPI FN_ToolItemAddBitmap(ToolBar* set, int group, int id, const char* text, HBITMAP bitmap);
ToolItem* QWAPI FN_ToolItemAddControl(ToolBar* set, int group, const ToolControlInfo* info, const char* text);
void QWAPI FN_ToolItemSetItem(ToolBar* set, HWND owner, int id, int shown_id, const char* text);
int QWAPI FN_ToolItemSetState(ToolBar* set, HWND owner, int id, int state);
int QWAPI FN_ToolItemGetState(ToolBar* set, HWND owner, int id);
int QWAPI FN_ToolItemDisabled(ToolBar* set, HWND owner, int id);
long QWAPI FN_ToolItemGetColor(ToolBar* set, HWND owner, int id);
HWND QWAPI FN_ToolItemHwndFirst(ToolBar* set, HWND owner, int id);
HWND QWAPI FN_ToolItemHwndNext(ToolBar* set, HWND owner, int id);
void QWAPI FN_ToolItemReplace(ToolBar* set, HWND owner, int id, int new_id, const char* text);
void QWAPI FN_ToolItemSetColor(ToolBar* set, HWND owner, int id, unsigned long colour);
long QWAPI FN_ToolItemGetExtents(ToolBar* set);
void QWAPI FN_ToolItemLoad(ToolBar* set, ToolItem* item, int id);
int QWAPI FN_ToolItemMap(int id);
int QWAPI FN_ToolItemListStock(void* ignored, HWND window, UINT message);
void QWAPI FN_ToolItemDrawStock(ToolBar* set, HDC dc, int x, int y, const char* name);
HBITMAP QWAPI FN_ToolItemGetBitmap(ToolBar* set, int id, const char* caption, HBITMAP bitmap);
int QWAPI FN_ToolItemComp(void* a, void* b);
void QWAPI FN_ToolbarSortItems(ToolBar* set, int group, int purge);

/* Owners. */
void QWAPI FN_ToolSetActivate(ToolBar* set, HWND owner, int frame_bars);
void QWAPI FN_ToolSetDestroy(ToolBar* set, HWND owner);

/* The window layer's doors: bars built from a window's menu, kept in step with the menu item
 * fields (field index: 5 enabled, 6 checked, 12 to 19, 23 to 25), positions written back. */
ToolBar* QWAPI FN_ToolBarOfWindow(HWND window);
int QWAPI FN_ToolBarFromMenu(struct obthis* session, HWND window, const QW_TOOLBAR_MENU* menu);
void QWAPI FN_ToolBarSyncMenu(struct obthis* session, void* menu_item_record, int field);
void QWAPI FN_ToolBarDestroyGroups(void* ignored, HWND window);
void QWAPI FN_ToolBarRemoveGroups(struct obthis* session, HWND window);
void QWAPI FN_ToolBarPurgeGroups(struct obthis* session, HWND window);
void QWAPI FN_ToolBarSetTitle(ToolBar* set, const char* title, int frame_bars);
int QWAPI FN_ToolBarGetInfo(struct obthis* session, HWND frame, int bar, long* visible, long* alignment, char** title);
int QWAPI FN_ToolBarGetFloatPos(struct obthis* session, HWND frame, int bar, RECT* out);
int QWAPI FN_ToolBarGetFixedPos(struct obthis* session, HWND frame, int bar, long* row, long* offset);
/* The rectangle is x, y, width and height in logical units, converted in place to pixels. */
int QWAPI FN_ToolBarSetFloatPos(ToolBar* set, int group, RECT* rect);
int QWAPI FN_ToolBarWorkSpace(struct obthis* session, HWND frame, int side);
int QWAPI FN_ToolBarFrameFlag(struct obthis* session, HWND window);
void QWAPI FN_WindowToolBarActivate(HWND window, int active);
void QWAPI FN_ToolBarNotify(HWND window, int code, int value);

/* ---- three-dimensional look -------------------------------------------------------------- */

/* Border types: 0 none, 1 shadow box, 2 box, 3 resize, 4 none, 5 lowered, 6 raised. */
#define QWC_BORDER_NONE 0
#define QWC_BORDER_SHADOWBOX 1
#define QWC_BORDER_BOX 2
#define QWC_BORDER_RESIZE 3
#define QWC_BORDER_LOWERED 5
#define QWC_BORDER_RAISED 6

/* The enable-modeless callback: (0, owner) before a modal dialog (answers the owner to use),
 * (1, owner) after it. */
typedef HWND(QWAPI* QWC_ENABLE_MODELESS_PROC)(int enable, HWND owner);

/* Counts one more user; the first builds the brushes, pens, atoms and check pictures (older
 * systems: subclasses the dialog class). Answers 1 (0 on an older system without dialog class). */
int QWAPI QWC_Initialize(HINSTANCE instance);
/* Counts one user less (never below 0); the last deletes the objects. Answers the users left. */
int QWAPI QWC_Terminate(void);
void QWAPI QWC_SysColorChange(void);
void QWAPI QWC_SetAppEnableModelessProc(QWC_ENABLE_MODELESS_PROC proc);
/* The frame pen for 6, the shadow pen for 16, the highlight pen for 20, else the face pen. */
HPEN QWAPI QWC_Get3DPen(int sys_colour);
BOOL QWAPI QWC_ChooseColor(CHOOSECOLORA* choose);
BOOL QWAPI QWC_ChooseFont(CHOOSEFONTA* choose);
INT_PTR QWAPI QWC_DialogBox(HINSTANCE instance, WORD template_id, HWND owner, DLGPROC proc);
INT_PTR QWAPI QWC_DialogBoxParam(HINSTANCE instance, WORD template_id, HWND owner, DLGPROC proc, LPARAM param);
BOOL QWAPI QWC_ShowWindow(HWND window, int command);
void QWAPI QWC_DialogPaintBorder(HWND window);
LRESULT CALLBACK QWC_MainProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_NormalProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_EditProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_ComboBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_ComboLBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_ListBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QWC_ButtonProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* Subclasses a main window once; answers the saved procedure when it already was (else null). */
WNDPROC QWAPI QWC_SubClassMain3D(HWND window);
/* Subclasses one control by its class; explicit 0 (a dialog's children) means type 5. Answers the
 * saved procedure when the control already was subclassed, else the redraw's result. */
LONG_PTR QWAPI QWC_SubClass3D(HWND window, int explicit_type, int type);
DWORD QWAPI QWC_Style(DWORD style, int type);
DWORD QWAPI QWC_StyleEx(DWORD ex_style, int type);
BOOL QWAPI QWC_SetBorder(HWND window, int type);
int QWAPI QWC_GetBorder(HWND window);
/* Kept for hosts; no hook is installed. Both answer 0. */
LRESULT QWAPI QWC_CallWndProcHook3D(int code, WPARAM wparam, LPARAM lparam);
LRESULT QWAPI QWC_CBTHook3D(int code, WPARAM wparam, LPARAM lparam);
/* A new 13 by 13 check (type 2) or radio (type 4) picture in the current system colours; state
 * 1 checked, 2 third state; what is not drawn stays RGB(128, 0, 0) for transparent drawing. The
 * caller deletes it. Null for any other type. */
HBITMAP QWAPI GetCheckBitmap(HDC dc, WORD type, WORD state, COLORREF colour, BOOL three_d);

/* ---- image list ----------------------------------------------------------------------------- */

/* An image list of the common-controls library when it is bound, else one of the platform's own;
 * handles of the two never meet in one process. Each function has the arguments, result and
 * meaning of the common-controls function of the same name (LoadImage: ImageList_LoadImageA). */
typedef struct QWImageList_* QWImageList;

QWImageList QWAPI QWImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL QWAPI QWImageList_Destroy(QWImageList list);
int QWAPI QWImageList_GetImageCount(QWImageList list);
int QWAPI QWImageList_Add(QWImageList list, HBITMAP image, HBITMAP mask);
int QWAPI QWImageList_ReplaceIcon(QWImageList list, int index, HICON icon);
COLORREF QWAPI QWImageList_SetBkColor(QWImageList list, COLORREF colour);
COLORREF QWAPI QWImageList_GetBkColor(QWImageList list);
BOOL QWAPI QWImageList_SetOverlayImage(QWImageList list, int image, int overlay);
BOOL QWAPI QWImageList_Draw(QWImageList list, int index, HDC dc, int x, int y, UINT style);
BOOL QWAPI QWImageList_Replace(QWImageList list, int index, HBITMAP image, HBITMAP mask);
int QWAPI QWImageList_AddMasked(QWImageList list, HBITMAP image, COLORREF mask_colour);
BOOL QWAPI QWImageList_DrawEx(QWImageList list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                              COLORREF fg, UINT style);
BOOL QWAPI QWImageList_Remove(QWImageList list, int index);
HICON QWAPI QWImageList_GetIcon(QWImageList list, int index, UINT style);
QWImageList QWAPI QWImageList_LoadImage(HINSTANCE module, LPCSTR name, int cx, int grow, COLORREF mask_colour,
                                        UINT type, UINT load_flags);
BOOL QWAPI QWImageList_BeginDrag(QWImageList list, int index, int hot_x, int hot_y);
void QWAPI QWImageList_EndDrag(void);
BOOL QWAPI QWImageList_DragEnter(HWND window, int x, int y);
BOOL QWAPI QWImageList_DragLeave(HWND window);
BOOL QWAPI QWImageList_DragMove(int x, int y);
BOOL QWAPI QWImageList_SetDragCursorImage(QWImageList list, int index, int dx, int dy);
BOOL QWAPI QWImageList_DragShowNolock(BOOL show);
QWImageList QWAPI QWImageList_GetDragImage(POINT* position, POINT* hot_spot);
BOOL QWAPI QWImageList_GetIconSize(QWImageList list, int* cx, int* cy);
BOOL QWAPI QWImageList_SetIconSize(QWImageList list, int cx, int cy);
BOOL QWAPI QWImageList_GetImageInfo(QWImageList list, int index, IMAGEINFO* info);
QWImageList QWAPI QWImageList_Merge(QWImageList first, int first_index, QWImageList second, int second_index,
                                    int dx, int dy);

/* ---- font lists and font substitution ------------------------------------------------------ */

/* Font list flags: screen fonts, printer fonts. */
#define SH_FONT_SCREEN 1
#define SH_FONT_PRINTER 2

/* A face of a font list, and the font information record: packed, each field behind the last. */
#pragma pack(push, 1)
typedef struct SH_FONT_FACE {
    struct SH_FONT_FACE* next; /* 0 in an information record */
    char kind;                 /* 't' TrueType, 'p' printer (device) font, 'g' vector, 0 raster */
    BYTE charset;
    BYTE pitch_family;
    char name[LF_FACESIZE];
    int scalable;
} SH_FONT_FACE;

/* The font list behind the face and size boxes, allocated in the caller's storage context. */
typedef struct shFont {
    void* context;
    void* owner;
    SH_FONT_FACE* first;
    SH_FONT_FACE* last;
    SH_FONT_FACE* current;
    int count;
    WORD flags;
    int width_unit;
    int item_height;
} shFont;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(SH_FONT_FACE) == 43, "face entry layout");
static_assert(sizeof(shFont) == 34, "font list layout");
#endif

/* A new font list of the screen (1), printer (2) or both (3) fonts, filled; without a printer
 * device context the flags become screen fonts only. */
shFont* QWAPI shFontNew(void* context, void* owner, int width_unit, int item_height, int flags);
void QWAPI shFontDelete(shFont* list);
/* Enumerates again (printer fonts first); the current face becomes "Arial", else the first. */
SH_FONT_FACE* QWAPI shFontRefresh(shFont* list);
/* The face of that name (any case) becomes current; answers the current face. */
SH_FONT_FACE* QWAPI shFontSetCurrent(shFont* list, const char* face);
/* Fills a list box or combo box with the face names and selects the current one. */
void QWAPI shFontLoadFaces(shFont* list, HWND box);
/* Fills the box with the point sizes of the face: the sixteen fixed sizes of a scalable face, the
 * enumerated sizes, sorted and once each, of any other. */
void QWAPI shFontLoadPoints(shFont* list, const char* face, HWND box);
void QWAPI shFontDrawItem(shFont* list, const DRAWITEMSTRUCT* item);
void QWAPI shFontMeasureItem(MEASUREITEMSTRUCT* item, int width_unit, int height);
int QWAPI shFontSetCombo(HWND combo, const char* text);
int QWAPI shFontLogfontToPoint(HDC dc, const LOGFONTA* font);
/* A device context of the current printer (null without one); the buffer, when given, gets the
 * "Device" entry of [windows] (300 characters). */
HDC QWAPI shGetPrinterDC(char* device_line);
/* 1 when the first font enumerated for the name has that name and the record was filled. */
int QWAPI shGetFontInfoByFaceName(const char* face, int flags, SH_FONT_FACE* record);
/* Font enumeration callback: enters the lower-cased face into the substitution table. */
int CALLBACK System_EnumFonts(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM param);
/* CreateFontA and CreateFontIndirectA with the face lower-cased and substituted; the indirect form
 * also makes character set 0 into DEFAULT_CHARSET. */
HFONT QWAPI shCreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_family, LPCSTR face_name);
HFONT QWAPI shCreateFontIndirect(const LOGFONTA* font);
/* Empties the substitution table (it stays built: later fonts are not substituted). Answers 0. */
int QWAPI shFreeFontSubstituteList(void);

/* Property sheets and wizards of the platform's own: a frame dialog (1098, or 1099 for a wizard)
 * with a "QWTabControl32_90" (1003) and a modeless child dialog per page, driven like the system's
 * property sheets (the PSN_* notifications and PSM_* messages of <prsht.h>). Headers and pages are
 * the 40-byte first forms; any other size is refused. */
typedef UINT(CALLBACK* QWPSPCALLBACK)(HWND window, UINT message, struct QWPROPSHEETPAGE* page);
typedef int(CALLBACK* QWPSCALLBACK)(HWND window, UINT message, LPARAM lparam);
typedef struct QWPROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCSTR pszTemplate;
        const DLGTEMPLATE* pResource;
    };
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    QWPSPCALLBACK pfnCallback;
    UINT* pcRefParent;
} QWPROPSHEETPAGE;
typedef struct QWPROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCSTR pStartPage;
    };
    union {
        HPROPSHEETPAGE* phpage;
        const QWPROPSHEETPAGE* ppsp;
    };
    QWPSCALLBACK pfnCallback;
} QWPROPSHEETHEADER;
#ifdef __cplusplus
static_assert(sizeof(QWPROPSHEETPAGE) == 40 && sizeof(QWPROPSHEETHEADER) == 40, "the first forms");
#endif
#define QWPROPSHEET_DIALOG 1098
#define QWWIZARD_DIALOG 1099
#define QWPS_TAB_ID 1003
#define QWPS_APPLY_ID 12321
#define QWPS_HELP_ID 9
#define QWPS_BACK_ID 1004
#define QWPS_NEXT_ID 1005
#define QWPS_FINISH_ID 1006
#define QWPS_SEPARATOR_ID 1007
/* Page flags of the platform: the page's tab is hidden, or disabled. */
#define QWPSP_HIDDEN 0x4000
#define QWPSP_DISABLED 0x8000
/* Messages to the sheet's frame (wParam index or lParam page handle), and to a new page window. */
#define QWPSM_ENABLEPAGE 1224
#define QWPSM_DISABLEPAGE 1225
#define QWPSM_HIDEPAGE 1226
#define QWPSM_SHOWPAGE 1227
#define QWPSM_GETPAGEINDEX 1228
#define QWPSM_PAGECREATED (WM_USER + 1)

HPROPSHEETPAGE QWAPI QWCreatePropertySheetPage(const QWPROPSHEETPAGE* page);
BOOL QWAPI QWDestroyPropertySheetPage(HPROPSHEETPAGE page);
/* A modal sheet's result (1 OK, 0 Cancel, 2 restart, 3 reboot), a modeless sheet's frame window,
 * or -1. */
INT_PTR QWAPI QWPropertySheet(const QWPROPSHEETHEADER* header);
INT_PTR CALLBACK QWPSProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK QWPSPProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int QWAPI QWPropSheet_PagesCreated(HWND page);
/* Called by page procedures with every message: a user change of one of the page's controls
 * marks the page changed (PSM_CHANGED) and answers TRUE. */
BOOL QWAPI QWPropSheet_ChangeFilter(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
BOOL QWAPI QWPropSheet_IsApplyEnabled(HWND page);

/* The painter pages: property-sheet pages for the font (template 165), pointer (166), drag icon
 * (167) and icon (168) of objects, each given its parameter record through the lParam of its
 * page. An apply callback gets the record; the font page's answers non-zero to accept. */
typedef int(QWAPI* QW_PAGE_APPLY)(void* params);
#define QW_FONT_PAGE 165
#define QW_POINTER_PAGE 166
#define QW_DRAGDROP_PAGE 167
#define QW_ICON_PAGE 168
/* Font page flags. */
#define QW_FONTPAGE_PRINTER_FONTS 0x01
#define QW_FONTPAGE_SCREEN_FONTS 0x02
#define QW_FONTPAGE_TEXT_COLOUR 0x08
#define QW_FONTPAGE_BACK_COLOUR 0x10
#define QW_FONTPAGE_TRANSPARENT 0x20
#define QW_FONTPAGE_READ_ONLY 0x40
#define QW_FONTPAGE_NO_STRIKEOUT 0x80
typedef struct QW_FONT_PAGE_PARAMS {
    long help_topic;
    unsigned long background;  /* platform colour value */
    unsigned long flags;
    unsigned long text_colour;
    LOGFONTA* font;            /* lfHeight holds minus the point size */
    void* storage;             /* the caller's storage context */
    LONG_PTR help_owner;       /* 0: no help */
    long unused;
    QW_PAGE_APPLY apply;
} QW_FONT_PAGE_PARAMS;
typedef struct QW_POINTER_PAGE_PARAMS {
    char name[260];
    long help_topic;
    long unused1;
    void* storage;
    LONG_PTR help_owner;
    long unused2;
    QW_PAGE_APPLY apply;
} QW_POINTER_PAGE_PARAMS;
/* Icon page flags (drag-and-drop and icon pages). */
#define QW_ICONPAGE_DRAG_AUTO 0x02
#define QW_ICONPAGE_BROWSE_ICONS 0x04
#define QW_ICONPAGE_STOCK_DISABLED 0x08
#define QW_ICONPAGE_STOCK_HIDDEN 0x10
typedef struct QW_ICON_PAGE_PARAMS {
    long drag_auto;
    char name[260];
    long help_topic;
    unsigned long flags;
    void* storage;
    LONG_PTR help_owner; /* also the application context: its word at byte 36 points to a record
                            holding the application's icon name at byte 41 */
    long unused;
    QW_PAGE_APPLY apply;
} QW_ICON_PAGE_PARAMS;
#ifdef __cplusplus
static_assert(sizeof(QW_FONT_PAGE_PARAMS) == 36 && sizeof(QW_POINTER_PAGE_PARAMS) == 284 &&
                  sizeof(QW_ICON_PAGE_PARAMS) == 288,
              "the painter pages' parameter records");
#endif
#define QW_APP_CONTEXT_RECORD 36 /* byte offset of the application context's record pointer */
#define QW_APP_ICON_NAME 41      /* byte offset of the icon name in that record */

INT_PTR CALLBACK QW_FontSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QW_FontSheetSubClass(HWND box, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK QW_PointerSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK QW_DragDropSheetProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
/* The open-file dialog for a resource name of the type (0 icon, 1 drag icon, 2 pointer, 3 picture,
 * 4 rich text, 5 and 10 images, 6 library, 7 resource file, 8 libraries, 9 file template, 11
 * bitmap, 12 ANSI library, 13 ANSI libraries, 14 libraries and dynamic libraries), through
 * osFileGetOpenFileName. Non-zero when a file was chosen; the buffer then holds it. */
int QWAPI QW_GetResourceName(LONG_PTR help_owner, HWND owner, int type, char* name, int size, long help_topic);
UINT_PTR CALLBACK QW_GetResourceNameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QW_GetResourceNameSubProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

QW_EXTERN_C_END

#endif
