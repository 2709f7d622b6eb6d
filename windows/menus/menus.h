/* Menus of the window layer: the menu item record (one per item of a script menu object, kept in
 * the session's menu lists), the Windows menu bars and pop-ups built from menu objects with their
 * command ids and accelerators, the item operations (show, hide, enable, check) and the menu
 * built-ins of the menu class. Part of the window layer's front door (windows/windowlayer.h);
 * include that. */
#ifndef QW_WINDOWS_MENUS_MENUS_H
#define QW_WINDOWS_MENUS_MENUS_H

#include <windows.h>

#include <stddef.h>

#include "foundation/qwapi.h"
#include "objects/objects.h"

struct OB_RTINST;
struct FN_WINDOW_CREATION;

/* The menu item record; allocated zeroed from the session's storage, filled by FN_FieldGetMN and
 * completed by the menu builders. */
struct FN_MENU_ITEM {
    HWND owner;        /* FN_MENU_NO_OWNER until the window exists; a pop-up's tracker */
    HMENU top_menu;    /* the bar (or, for a pop-up item inside a pop-up, that pop-up) */
    HMENU menu;        /* the menu that holds the item */
    HMENU sub_menu;    /* the pop-up of an item with sub-items */
    unsigned short id; /* command id; an item with sub-items keeps its position here */
    unsigned short kind; /* FN_MENU_ENTRY_POPUP for the entries of a tracked pop-up menu, else 0 */
    long position;           /* in the containing menu; -1 while not visible */
    long top_level;          /* 1 for an item of a menu bar */
    FN_MENU_ITEM* parent;    /* the item whose pop-up holds this one */
    FN_MENU_ITEM* first_sub; /* first record of this item's pop-up */
    FN_MENU_ITEM* first_in_menu;
    FN_MENU_ITEM* next_in_menu;
    char* text;           /* object field 4; null for a separator */
    long visible;         /* object field 2 */
    long enabled;         /* 0 when object field 5 is 0 */
    unsigned short flags; /* FN_MENU_* bits, Windows menu bits in place */
    unsigned short reserved2;
    long shortcut;     /* object field 8: key low byte, modifiers bits 8-11 */
    char* tag;         /* object field 1 */
    OB_RTINST** items; /* the sub-item objects of field 9, null-terminated; the record's */
    OB_RTINST* object; /* counted reference while the record is in a list */
};
static_assert(sizeof(FN_MENU_ITEM) == 76 && offsetof(FN_MENU_ITEM, id) == 16 &&
                  offsetof(FN_MENU_ITEM, text) == 44 && offsetof(FN_MENU_ITEM, flags) == 56 &&
                  offsetof(FN_MENU_ITEM, object) == 72,
              "FN_MENU_ITEM field order");

#define FN_MENU_NO_OWNER (reinterpret_cast<HWND>(-1))
/* The kind of the records built for a pop-up menu that a script tracks (PopMenu): they live in
 * the pop-up list, not in a window's menu. */
#define FN_MENU_ENTRY_POPUP 1

/* Flag bits of a menu item record (the Windows bits they stand for) and the masks of the item
 * type and state they give. */
enum : unsigned short {
    FN_MENU_DISABLED = 0x0001,
    FN_MENU_CHECKED = 0x0008,
    FN_MENU_HAS_ITEMS = 0x0010,
    FN_MENU_SEPARATOR = 0x0800,
    FN_MENU_DEFAULT = 0x1000,
    FN_MENU_TYPE_MASK = 0x6B64,
    FN_MENU_STATE_MASK = 0x108B
};
/* Shortcut modifiers in bits 8 to 11 of the shortcut word. */
enum { FN_SHORTCUT_CTRL = 0x100, FN_SHORTCUT_ALT = 0x200, FN_SHORTCUT_SHIFT = 0x400 };
/* The first command id of a session's menus. */
#define FN_FIRST_MENU_COMMAND 10001
/* Routine slots of the menu class's events. */
#define FN_SLOT_MENU_CLICKED 37
#define FN_SLOT_MENU_SELECTED 38

/* What a pop-up is built with. */
struct FN_MENU_POPUP_BLOCK {
    FN_MENU_ITEM* record; /* the item whose sub-items the pop-up lists */
    HWND owner;
    HMENU top_menu;
    long inherited; /* the menu object's class is inherited: reorder the items */
    FN_MENU_ITEM* parent;
};

/* An entry of FN_ActMenuInfo: a 16-bit 0, the menu name, "menu", the global variable's two data
 * words, zero words. */
struct FN_MENU_INFO {
    unsigned short zero;
    unsigned short reserved;
    const char* name;
    const char* kind;
    unsigned long data[2];
    unsigned long unused[3];
};
static_assert(sizeof(FN_MENU_INFO) == 32, "FN_MENU_INFO is eight words");

QW_EXTERN_C_BEGIN

/* ---- the record from the menu object, the item order ---- */
/* Clears the record and fills it from the object; the number of sub-items. */
long QWAPI FN_FieldGetMN(obthis* s, OB_RTINST* object, FN_MENU_ITEM* record);
/* For an inherited menu class the items whose field 20 is set move behind the others. */
void QWAPI FN_MenuItemsReorder(obthis* s, OB_RTINST** items, long inherited);

/* ---- building ---- */
HMENU QWAPI FN_MenuBarCreate(obthis* s, OB_RTINST* menu, HWND owner);
HMENU QWAPI FN_MenuBarAttach(obthis* s, FN_WINDOW_CREATION* block, OB_RTINST* menu);
HMENU QWAPI FN_MenuPopupCreate(obthis* s, FN_MENU_POPUP_BLOCK* block, HMENU existing);
HACCEL QWAPI FN_MenuBuildAccelerators(obthis* s, FN_WINDOW_CREATION* block, HWND window);
void QWAPI FN_MenuFreeItems(obthis* s, FN_WINDOW_CREATION* block);
void QWAPI FN_MenuItemFree(obthis* s, FN_MENU_ITEM* record);
HMENU QWAPI FN_MenuNewBar(obthis* s);
void QWAPI FN_MenuDestroyPopups(obthis* s, HWND window);

/* ---- items of a live menu ---- */
/* The position (items with sub-items) or command id in the low 16 bits; *window the window whose
 * bar holds the item. */
long QWAPI FN_MenuItemLocate(obthis* s, FN_MENU_ITEM* record, HWND* window);
long QWAPI FN_MenuItemEnable(obthis* s, FN_MENU_ITEM* record, long disable);
void QWAPI FN_MenuItemSetVisible(obthis* s, FN_MENU_ITEM* record, long visible);
void QWAPI FN_MenuRenumber(obthis* s, FN_MENU_ITEM* record);

/* ---- the session's menu lists ---- */
long QWAPI FN_ActMenuAdd(obthis* s, FN_MENU_ITEM* record);
long QWAPI FN_ActMenuLast(obthis* s);
FN_MENU_ITEM** QWAPI FN_ActMenuCollect(obthis* s, HWND owner, HMENU top_menu, long* count);
void QWAPI FN_ActMenuRemove(obthis* s, HWND window);
FN_MENU_ITEM* QWAPI FN_ActMenuFindById(obthis* s, unsigned short id);
FN_MENU_ITEM* QWAPI FN_ActMenuFindBySubMenu(obthis* s, HWND window, HMENU sub_menu);
FN_MENU_ITEM* QWAPI FN_ActMenuFindCmd(obthis* s, HWND window, HMENU sub_menu, unsigned short id);
FN_MENU_ITEM* QWAPI FN_ActMenuFindByInst(obthis* s, OB_RTINST* object);
FN_MENU_ITEM* QWAPI FN_ActMenuFindByInstEx(obthis* s, OB_RTINST* object, long from_start);
void QWAPI FN_ActMenuMoveAll(obthis* s, shlist** slot);
FN_MENU_INFO* QWAPI FN_ActMenuInfo(obthis* s, long* count);

/* ---- menu messages of a window ---- */
/* WM_COMMAND, WM_MENUSELECT and WM_INITMENUPOPUP: 1 when a menu event was fired. */
long QWAPI FN_MenuEvent(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The item's micro-help text (field 11) in the window's status line, cleared without an item. */
void QWAPI FN_MenuHelpText(obthis* s, FN_MENU_ITEM* record, HWND window, unsigned long flags);

/* ---- built-ins of the menu class (the current object is the menu) ---- */
long QWAPI fnCheck(obthis* s, unsigned long argc);
long QWAPI fnUnCheck(obthis* s, unsigned long argc);
long QWAPI fnEnable(obthis* s, unsigned long argc);
long QWAPI fnDisable(obthis* s, unsigned long argc);
long QWAPI fnPopMenu(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#endif
