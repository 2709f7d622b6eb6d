/* The window layer's two records: FN_RUNTIME_REC, one per session (made by FN_Init, reached from
 * the session's window_record), and CTLDATA, one per window, control, drawing object and data
 * store, attached to its window as the property "CTLDATA". Field orders are fixed: other
 * modules and later layers read them by offset. Part of the window layer's front door
 * (windows/windowlayer.h); include that.
 *
 * Relies on the foundation's lists and storage contexts and on the session record. */
#ifndef QW_WINDOWS_RECORDS_RECORDS_H
#define QW_WINDOWS_RECORDS_RECORDS_H

#include <windows.h>

#include <stddef.h>

#include "objects/objects.h"

struct OB_RTINST;

/* The window-layer record of a session; every field is 32 bits. */
struct FN_RUNTIME_REC {
    long show_command;          /* as the launcher passed it; -1 when not given */
    long loop_nesting;          /* raised around every nested message loop */
    long response_count;        /* raised while a response window runs its modal loop */
    long idle_armed;            /* 1 while the Idle event is armed */
    long restart;               /* the run cycle repeats while set */
    long running;               /* 1 while an application object exists and runs */
    long menu_initialising;     /* 1 while a menu's pop-up event runs */
    long suspended;             /* 1 while events must not fire */
    long drag1, drag2;
    long embedded;              /* made for embedding: no pattern brush, no COM class objects */
    long drag3;
    HBRUSH pattern_brush;       /* half-tone checkerboard; none when embedded */
    HWND event_window;          /* window of the object whose event runs */
    HWND frame_window;          /* the session's current top window */
    UINT_PTR idle_timer;
    HWND mdi_client;
    long drag4, drag5;
    HWND inplace_window;
    void* inplace_grid;
    DWORD start_tick;
    DWORD last_input_tick;
    long idle_seconds;
    long run_flags;             /* FN_RUN_FROM_EXECUTABLE, or the development entry's flags */
    HICON icon, small_icon;
    char* command_line;         /* session-owned copy */
    long drag6, drag7, drag8, drag9;
    qwstg_context* storage;     /* the one given to FN_Init */
    void* mail_session;
    HACCEL accelerators;
    HINSTANCE runtime_instance; /* qwcore */
    HINSTANCE exe_instance;
    HINSTANCE module_instance, previous_instance;
    long drag10, drag11, drag12, drag13;
    shlist* active_objects;     /* CTLDATA records, made on first use */
    shlist* shared_resources;
    shlist* open_files;
    shlist* menubar_list, *popup_list;
    char** liblist_copy;        /* null-terminated, runtime mode only */
    OB_RTINST* application;     /* counted reference */
    OB_RTINST* message_object;  /* counted reference to the instance of the global "message" */
    unsigned long application_class;
    UINT dde_message;
    long dde_ack, dde_data_pending;
    HWND dde_receiver;
    long dde_timeout;           /* milliseconds */
    HANDLE dde_data;
    HWND dde_partner;
    unsigned char* file_numbers;
    long file_numbers_length;
    HWND helper_window;
    void* com_class_objects;    /* the registrar of a non-embedded session */
    long pending_loop_exits;    /* nested message loops that must end */
    long next_menu_command;     /* the command id the next ordinary menu item takes */
    long menu_lock;             /* while set, menus are not rebuilt; cleared when an application starts */
};
static_assert(sizeof(FN_RUNTIME_REC) == 66 * 4, "FN_RUNTIME_REC: 66 words");
static_assert(offsetof(FN_RUNTIME_REC, embedded) == 40 && offsetof(FN_RUNTIME_REC, pattern_brush) == 48 &&
                  offsetof(FN_RUNTIME_REC, start_tick) == 84 && offsetof(FN_RUNTIME_REC, run_flags) == 96 &&
                  offsetof(FN_RUNTIME_REC, command_line) == 108 && offsetof(FN_RUNTIME_REC, storage) == 128 &&
                  offsetof(FN_RUNTIME_REC, exe_instance) == 144 &&
                  offsetof(FN_RUNTIME_REC, active_objects) == 172 &&
                  offsetof(FN_RUNTIME_REC, application) == 196 &&
                  offsetof(FN_RUNTIME_REC, dde_timeout) == 224 &&
                  offsetof(FN_RUNTIME_REC, pending_loop_exits) == 252,
              "FN_RUNTIME_REC field order");

/* Bit 1 of the run flags: the application runs from a launcher executable. */
#define FN_RUN_FROM_EXECUTABLE 0x00000002L

/* The control record; 220 bytes. */
struct CTLDATA {
    unsigned long class_code;   /* FN_SYSCLASS_CODE in the low word of the cleared field */
    OB_RTINST* object;          /* counted reference while active */
    char* class_name;
    WNDPROC previous_proc;
    DWORD style, ex_style;
    HWND hwnd;                  /* a drawing object keeps its parent's window */
    HWND next_tab, previous_tab;
    HFONT font;
    HICON icon, small_icon;
    HBRUSH background_brush;
    HCURSOR pointer;
    long x, y, width, height;   /* pixels; a line: begin x, begin y, end x, end y */
    long border;
    long tab_order;
    long accelerator;
    long auto_drag;
    long bring_to_top;
    unsigned long background_colour, text_colour;
    char* tag;
    char* text;
    char* pointer_name;
    char* drag_icon_name;
    LOGFONTA font_description;
    void* class_data;
    void* runtime_data;
    CTLDATA* first_child;
    CTLDATA* next_sibling;
    obthis* session;
    long kind;                  /* FN_CONTROL_KIND, set when the record becomes active */
    HWND owner_window;
    shlist* dde_conversations;
    shlist* dde_servers;
    long destroy_with_window;
    void* theme_helper;
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT image is 60 bytes");
static_assert(sizeof(CTLDATA) == 220, "CTLDATA is 220 bytes");
static_assert(offsetof(CTLDATA, hwnd) == 24 && offsetof(CTLDATA, x) == 56 && offsetof(CTLDATA, tag) == 100 &&
                  offsetof(CTLDATA, font_description) == 116 && offsetof(CTLDATA, class_data) == 176 &&
                  offsetof(CTLDATA, session) == 192 && offsetof(CTLDATA, kind) == 196 &&
                  offsetof(CTLDATA, theme_helper) == 216,
              "CTLDATA field order");

/* Procedure kinds of a window (16-bit in its record); the script kinds 4 and 5 are both frames. */
enum FN_WINDOW_KIND : short {
    FN_WND_MAIN = 0,
    FN_WND_CHILD = 1,
    FN_WND_POPUP = 2,
    FN_WND_RESPONSE = 3,
    FN_WND_MDI_FRAME = 4,
    FN_WND_MDI_SHEET = 5
};

/* The window record: the run-time data of a window's control record (32 words, made by the
 * fill); FN_WndRecord gives it. */
struct FN_WINDOW_REC {
    HWND first_tab;            /* first control in tab order, or the window itself */
    long closing;              /* the close sequence has begun: WM_CLOSE and WM_ACTIVATE ignored */
    long close_query;          /* the close-query event is running */
    long opened;               /* shown by an open, a sheet creation or a form hook */
    HWND active_control;       /* gets the focus back on activation */
    HWND cancel_button, default_button, current_default;
    short kind;                /* FN_WINDOW_KIND */
    short reserved1;
    HMENU menu;
    HACCEL accelerators;
    unsigned long hscroll, vscroll;            /* position high, maximum low */
    unsigned long hscroll_sizes, vscroll_sizes; /* line high, page low */
    HWND status_line;
    short status_height;
    short reserved2;
    HFONT status_font;
    HMENU window_menu;         /* the pop-up listing the sheets, or the form hook's answer */
    char* micro_help;          /* 129 bytes, made on first use */
    void* toolbar;
    HWND tooltip;
    long synchronous_menu;     /* clear: menu switches on sheet activation are posted */
    long form_value;           /* a form's window: the value its form record gave */
    short toolbar_groups[16];  /* the toolbar group of each bar index of the window's menu, 0 none */
};
static_assert(sizeof(FN_WINDOW_REC) <= 32 * 4, "the window record lives in the fill's 32 run-time words");
static_assert(offsetof(FN_WINDOW_REC, kind) == 32 && offsetof(FN_WINDOW_REC, status_line) == 60 &&
                  offsetof(FN_WINDOW_REC, synchronous_menu) == 88 &&
                  offsetof(FN_WINDOW_REC, toolbar_groups) == 96,
              "FN_WINDOW_REC field order");

/* The window creation block: the creation parameter of a window's WM_CREATE (for a sheet, the
 * long parameter of its MDI creation structure). The creation handler clears the record once the
 * window owns it (the window's destruction frees it then). */
struct FN_WINDOW_CREATION {
    obthis* session;
    CTLDATA* record;
    HMENU menu_bar;
    void* menu_items;
    long item_count;
    long window_menu_position; /* -1: the default */
    void* hook_argument;       /* a form: the window it takes the place of */
    void* hook;
};
static_assert(sizeof(FN_WINDOW_CREATION) == 32, "the window creation block is eight words");

/* The control kinds that select a notification table. */
enum FN_CONTROL_KIND {
    FN_KIND_NONE = 0,
    FN_KIND_BUTTON = 1,
    FN_KIND_GRID = 2,
    FN_KIND_DROPDOWN = 3,
    FN_KIND_EDIT = 4,
    FN_KIND_LISTBOX = 5,
    FN_KIND_SCROLL = 6,
    FN_KIND_USER_OBJECT = 7,
    FN_KIND_DRAWING = 8, /* no window of its own, no "CTLDATA" property */
    FN_KIND_OLE = 9,
    FN_KIND_TAB = 10,
    FN_KIND_RICH_TEXT = 11,
    FN_KIND_LIST_VIEW = 12,
    FN_KIND_TREE_VIEW = 13,
    FN_KIND_PROGRESS = 14,
    FN_KIND_WINDOWLESS = -1 /* a code with no record of its own */
};

/* The system class codes (FN_SYSCLASS_CODE), one row each in windows/records/sysclasses.def. */
enum FN_SYSCLASS_CODE : unsigned short {
#define FN_SYSCLASS(code, name, kind) FN_CLASS_##name = code,
#include "windows/records/sysclasses.def"
#undef FN_SYSCLASS
};

/* Run-time data words of a user object (twelve words): a custom visual one's scroll words as a
 * window record keeps them (position high and maximum low, line high and page low, across and
 * down); an external or VBX one's class procedure in the second word, and for a VBX one a fourth
 * word that, while 0, lets the parent paint its background; for a tab page whether it is one,
 * whether its own controls were made, its tab's index from 0 and whether its constructor was
 * fired; the module of an external user object's class library (freed with the record). */
enum {
    FN_UO_HSCROLL = 0,
    FN_UO_VSCROLL = 1,
    FN_UO_HSCROLL_SIZES = 2,
    FN_UO_VSCROLL_SIZES = 3,
    FN_UO_CLASS_PROCEDURE = 1,
    FN_UO_VBX_OWN_BACKGROUND = 3,
    FN_PAGE_IS_PAGE = 4,
    FN_PAGE_CONTROLS_MADE = 5,
    FN_PAGE_TAB_INDEX = 6,
    FN_PAGE_CONSTRUCTED = 7,
    FN_UO_EXTERNAL_MODULE = 11
};
/* Run-time data words of a picture list box and a drop-down picture list box: the image list of
 * its pictures, and their width and height; of every list box and drop-down with a horizontal
 * scroll bar: whether its items changed since its extent was last measured (at its next paint). */
enum { FN_PL_IMAGES = 0, FN_PL_PICTURE_WIDTH = 1, FN_PL_PICTURE_HEIGHT = 2, FN_PL_EXTENT_PENDING = 3 };
/* Run-time data words of a tree view (its handle table) holding its picture list and its state
 * picture list; both are destroyed with the record. */
enum { FN_TV_PICTURES = 4, FN_TV_STATE_PICTURES = 5 };
/* Class data words of a user object as a tab page: its tab's text and background colours, its
 * picture name, the picture's mask colour and its tip text (fields 29 to 33). */
enum {
    FN_PAGE_TAB_TEXT_COLOUR = 7,
    FN_PAGE_TAB_BACK_COLOUR = 8,
    FN_PAGE_PICTURE_NAME = 9,
    FN_PAGE_PICTURE_MASK = 10,
    FN_PAGE_TIP_TEXT = 11
};
/* Class data words of a tab control: its flag word (the high half is the control's, the low half
 * its style's), the selected tab from 1, the create-on-demand switch; its run-time word 0: the
 * window that had the focus among its pages. */
enum { FN_TAB_FLAGS = 0, FN_TAB_SELECTED = 1, FN_TAB_CREATE_ON_DEMAND = 2, FN_TAB_FOCUS_WINDOW = 0 };
/* The tab position field's flags: 1 left, 2 right, 3 bottom, 4 left and right, 5 top and bottom,
 * 6 and 7 the last two with the selected row far; other values none. The bits a position
 * replaces in the flag word are those of FN_TAB_POSITION_KEEP's complement. */
#define FN_TAB_POSITION_KEEP 0xEFE0FFFFul
inline unsigned long FN_TabPositionFlags(long position)
{
    static const unsigned long flags[] = {0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x10080000, 0x10100000};
    return position >= 1 && position <= 7 ? flags[position - 1] : 0;
}
/* The tab alignment field: the style's 0x20 and the flag 0x00400000 first cleared, then 0 sets
 * the style bit, 1 nothing, 2 answers the flag; another value sets the style bit and answers
 * kTabAlignmentReset (its field is written back as 0). */
constexpr unsigned long kTabAlignmentReset = 0xFFFFFFFFul;
inline unsigned long FN_TabAlignment(CTLDATA* r, long alignment)
{
    constexpr unsigned long kStyleBit = 0x20, kAlignEnd = 0x00400000;
    r->style &= ~kStyleBit;
    switch (alignment) {
    case 0: r->style |= kStyleBit; return 0;
    case 1: return 0;
    case 2: return kAlignEnd;
    default: r->style |= kStyleBit; return kTabAlignmentReset;
    }
}
/* The window property that asks the creation of a page to leave its controls for later. */
#define FN_CREATE_ON_DEMAND_PROPERTY "CreateOnDemand"

/* The records a graph control exchanges with the graph engine in the other library, packed as the
 * engine reads them. A text element's display settings (94 bytes): text and background colours,
 * background mode, automatic size, horizontal alignment (0 left, 1 centre, 2 right), the font,
 * and its display format and expression texts. */
#pragma pack(push, 1)
struct BGR_DISPLAY_DEF {
    long reserved[2];
    unsigned long text_colour;
    unsigned long back_colour;
    short back_mode;
    long autosize;
    long alignment;
    LOGFONTA font;
    const char* format;
    const char* expression;
};
/* One axis (306 bytes): label text, scale, the twelve style words (value type, scale type, frame,
 * primary, secondary, major grid, minor grid, drop and origin lines, major and minor ticks,
 * shade back edge), the display settings of its value texts and of its label, data type,
 * round-to unit, label every n and the date-time bounds. */
struct BGR_AXIS_DEF {
    const char* label;
    long auto_scale;
    double minimum, maximum, round_to;
    short major_divisions, minor_divisions;
    long styles[12];
    BGR_DISPLAY_DEF text;
    BGR_DISPLAY_DEF label_display;
    long data_type;
    long round_to_unit;
    short label_every_n;
    PSH_TIME min_time, max_time;
};
/* A graph control's class data: its graph block, filled from the control's fields (graph type 15,
 * shade 18, overlap 19, spacing 20, title attributes 22, 3D view 23-26, the axes of fields 27
 * category, 28 values and 29 series, legend 30 and its attributes 31, focus rectangle 33, the
 * sorts 34 and 35 (3 stored as 0), the label attributes 36, the legend's when 36 holds none). */
struct FN_GRAPH_BLOCK {
    long type, shade, reserved, overlap, gap;
    BGR_DISPLAY_DEF title;
    long elevation, rotation, perspective, depth;
    BGR_AXIS_DEF axes[3];
    long legend;
    BGR_DISPLAY_DEF legend_display;
    long focus_rectangle;
    long series_sort, category_sort;
    BGR_DISPLAY_DEF label_display;
};
/* The graph definition the engine builds a graph from (1372 bytes): the window, size, title and
 * resolved colours of the control, its settings, the series, category and value axes, and the
 * title, legend and label display settings. */
struct BGR_GRAPH_DEF {
    long use_defaults;
    HWND window;
    long type, width, height;
    const char* title;
    unsigned long fore_colour, shade_colour, back_colour;
    unsigned char reserved[12];
    long border;
    short overlap, gap, elevation, rotation, perspective, depth;
    BGR_AXIS_DEF series_axis, category_axis, value_axis;
    BGR_DISPLAY_DEF reserved_display;
    BGR_DISPLAY_DEF title_display;
    short reserved2;
    long legend;
    BGR_DISPLAY_DEF legend_display;
    long series_sort, category_sort;
    BGR_DISPLAY_DEF label_display;
};
#pragma pack(pop)
static_assert(sizeof(BGR_DISPLAY_DEF) == 94 && offsetof(BGR_DISPLAY_DEF, font) == 26, "display record");
static_assert(sizeof(BGR_AXIS_DEF) == 306 && offsetof(BGR_AXIS_DEF, text) == 84 &&
                  offsetof(BGR_AXIS_DEF, label_display) == 178 && offsetof(BGR_AXIS_DEF, data_type) == 272 &&
                  offsetof(BGR_AXIS_DEF, min_time) == 282,
              "axis record");
static_assert(sizeof(BGR_GRAPH_DEF) == 1372 && offsetof(BGR_GRAPH_DEF, border) == 0x30 &&
                  offsetof(BGR_GRAPH_DEF, series_axis) == 0x40 && offsetof(BGR_GRAPH_DEF, category_axis) == 0x172 &&
                  offsetof(BGR_GRAPH_DEF, value_axis) == 0x2a4 && offsetof(BGR_GRAPH_DEF, title_display) == 0x434 &&
                  offsetof(BGR_GRAPH_DEF, legend) == 0x494 && offsetof(BGR_GRAPH_DEF, series_sort) == 0x4f6 &&
                  offsetof(BGR_GRAPH_DEF, label_display) == 0x4fe,
              "graph definition");
/* A graph control's run-time words: the graph handle, then its twelve part objects (fields 22,
 * 31, 27 with its label and title attributes 19 and 20, 28 with its two, 29 with its two, 36),
 * by which a changed part finds its graph. */
enum { FN_GRAPH_HANDLE = 0, FN_GRAPH_PARTS = 1, FN_GRAPH_PART_COUNT = 12, FN_GRAPH_RUNTIME_WORDS = 13 };

/* An OLE control's (16543, 16544) class-data and run-time words: the alignment (a custom
 * control's field 19), the display type (word 3 of an OLE control), the stored-data name and index
 * (a custom control's binary key; an OLE control has none and takes the first block), and the
 * object's data as one block (a 32-bit length and its bytes) that the record's maker may hand in
 * (it stays the maker's; the control takes it in place of stored data); the control object, the word
 * set while the window layer runs no application (the host's design mode), and the document-window
 * and frame border widths the in-place object was granted (left, top, right, bottom). */
enum {
    FN_OLE_ALIGNMENT_WORD = 0,
    FN_OLE_ACTIVATION_WORD = 0,
    FN_OLE_DISPLAY_TYPE_WORD = 3,
    FN_OLE_STORED_NAME_WORD = 6,
    FN_OLE_STORED_INDEX_WORD = 7,
    FN_OLE_BINARY_WORD = 12,
    FN_OLE_CLASS_WORDS = 14,
    FN_OLE_CONTROL_OBJECT = 0,
    FN_OLE_DESIGN_MODE = 2,
    FN_OLE_WINDOW_BORDERS = 3,
    FN_OLE_FRAME_BORDERS = 7,
    FN_OLE_RUNTIME_WORDS = 11
};

/* A grid control's class-data words: its definition name, its icon name, and the toolbar list of
 * its frame that the grid's in-place OLE object hid while its interface is active (0 otherwise;
 * the fill leaves it 0). */
enum { FN_GRID_DEFINITION_WORD = 0, FN_GRID_ICON_WORD = 1, FN_GRID_TOOLBAR_WORD = 2, FN_GRID_CLASS_WORDS = 3 };

/* The window record of a window's control record, or null for another record. */
inline FN_WINDOW_REC* FN_WndRecord(const CTLDATA* r)
{
    return r && (r->class_code & 0xFFFF) == FN_CLASS_WINDOW ? static_cast<FN_WINDOW_REC*>(r->runtime_data) : nullptr;
}

namespace qw::windows {
/* A graph part's records filled from its object (null: zeros, empty texts): a display-attribute
 * object's text settings (an alignment outside 0 to 2 is written back as 0), an axis object's
 * settings with its value-text and label attributes (fields 19 and 20). */
void graph_display_def(obthis* s, OB_RTINST* attributes, BGR_DISPLAY_DEF* out);
void graph_axis_def(obthis* s, OB_RTINST* axis, BGR_AXIS_DEF* out);
/* The control kind of a system class code; FN_KIND_WINDOWLESS for codes without a record kind
 * and for unknown codes. */
long control_kind(unsigned short class_code);
}  // namespace qw::windows

#endif
