/* Records of the grid object model: the compiled grid object RF_INSTANCE (windowless until the
 * presentation gives it a window), its definition RF_DEFINITION with the columns, the bands and
 * groups, and the graphic objects with their kind parts. Attribute values are expression roots
 * (RF_ATTR_VALUE, grid/expr/expr.h). Everything is allocated in the instance's storage context.
 * Only a few byte positions are fixed for code outside the model (the instance tag, the first word
 * of the definition, the first byte of a column, the packed tables); they carry static_asserts.
 * Fields of the presentation, data and authoring subsystems are listed here so that one record
 * serves them all; the compiler leaves them zero. Included through grid/model/model.h only. */
#ifndef QW_GRID_MODEL_RECORDS_H
#define QW_GRID_MODEL_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#include "foundation/foundation.h"
#include "grid/expr/expr.h"

struct RF_BAND;
struct RF_GOB;
struct RF_DEFINITION;
struct RF_INSTANCE;

/* ---- Graphic object kinds (RF_GOB_KIND). */
enum RF_GOB_KIND : uint16_t {
    RF_KIND_BITMAP = 0,
    RF_KIND_COLUMN = 1,
    RF_KIND_COMPUTE = 2,
    RF_KIND_ELLIPSE = 3,
    RF_KIND_LINE = 4,
    RF_KIND_RECTANGLE = 5,
    RF_KIND_ROUNDRECTANGLE = 6,
    RF_KIND_TEXT = 7,
    RF_KIND_TABLEBLOB = 8,
    RF_KIND_GRAPH = 9,
    RF_KIND_CROSSTAB = 10,
    RF_KIND_REPORT = 11,
    RF_KIND_OLE = 12,
    RF_KIND_BUTTON = 13,
    RF_KIND_GROUPBOX = 14
};

/* ---- Object flags (RF_GOB.flags). */
#define RF_GOBF_RIGHTTOLEFT 0x0010u
#define RF_GOBF_HIDESNAKED 0x0040u
#define RF_GOBF_SLIDEUP_DIRECT 0x0080u
#define RF_GOBF_SLIDEUP_ALL 0x0100u
#define RF_GOBF_SLIDELEFT 0x0200u
#define RF_GOBF_SIZETODISPLAY 0x0400u
#define RF_GOBF_HEIGHT_AUTOSIZE 0x0800u
#define RF_GOBF_INTERNAL 0x1000u
#define RF_GOBF_MOVEABLE 0x2000u
#define RF_GOBF_RESIZEABLE 0x4000u
#define RF_GOBF_SPARSE_SUPPRESS 0x8000u

/* ---- Column flags (RF_COLUMN.flags). */
#define RF_COLF_KEY 0x8000u
#define RF_COLF_UPDATE 0x4000u
#define RF_COLF_DESTROYED 0x2000u   /* destroyed by Modify; keeps its slot */
#define RF_COLF_NOT_IN_WHERE 0x0800u /* updatewhereclause=no */
#define RF_COLF_CRITERIA_DIALOG 0x0400u
#define RF_COLF_IDENTITY 0x0200u
#define RF_COLF_NOT_WRITTEN 0x0020u /* left out of the table section by the syntax writer */
/* RF_COLUMN.marks */
#define RF_COLM_NOT_FETCHED 0x01u /* computed: no stored value */
#define RF_COLM_VALUE_COLUMN 0x02u /* crosstab value column */

/* ---- Band kinds, as the object-information band record numbers them. */
enum RF_BAND_KIND : uint16_t {
    RF_BAND_HEADER = 1,
    RF_BAND_DETAIL = 2,
    RF_BAND_SUMMARY = 3,
    RF_BAND_FOOTER = 4,
    RF_BAND_GROUP_HEADER = 5,
    RF_BAND_GROUP_TRAILER = 6,
    RF_BAND_BACKGROUND = 7,
    RF_BAND_FOREGROUND = 8
};
/* Whether a band of the kind scrolls with the rows (the detail band, the summary and the group
 * bands); the header, the footer and the foreground and background layers stay where they are. */
inline bool rfBandScrollsWithRows(uint16_t kind)
{
    return kind == RF_BAND_DETAIL || kind == RF_BAND_SUMMARY || kind == RF_BAND_GROUP_HEADER ||
           kind == RF_BAND_GROUP_TRAILER;
}

/* ---- Data source kinds of a definition. */
enum RF_SOURCE_KIND : uint8_t {
    RF_SOURCE_NONE = 1,
    RF_SOURCE_RETRIEVE = 2,
    RF_SOURCE_PROCEDURE = 3,
    RF_SOURCE_UNBOUND = 4
};

/* ---- Packed tables. */
#pragma pack(push, 2)
/* Argument markers of the stored select: one per ":name" replaced by the byte 0x01. */
struct RF_ARG_MARKER {
    char* reference; /* the original reference text, ":arg1" */
    uint16_t index;  /* declared-argument index, 0-based */
    uint16_t zero;
};
struct RF_ARG_MARKERS {
    uint16_t count;
    RF_ARG_MARKER entries[1];
};
/* Key column list: 16-bit count, then column numbers. */
struct RF_KEY_LIST {
    uint16_t count;
    uint16_t columns[1];
};
#pragma pack(pop)
static_assert(sizeof(RF_ARG_MARKER) == 8 && offsetof(RF_ARG_MARKER, index) == 4 &&
                  offsetof(RF_ARG_MARKERS, entries) == 2,
              "argument markers");


/* A column's value list (its code table): entries {display text, data value} in order, with two
 * hash tables over them (by display text, by data value; absent until the first entry is hashed).
 * One allocation that grows to hold a written index and 51 entries more. */
struct RF_CODE_ENTRY {
    char* display;
    char* data;
};
struct RF_CODE_TABLE {
    uint16_t capacity;
    uint16_t count;
    shhash* by_display;
    shhash* by_data;
    RF_CODE_ENTRY entries[1];
};
static_assert(sizeof(RF_CODE_ENTRY) == 8 && offsetof(RF_CODE_TABLE, entries) == 12, "value list record");

/* The header texts of a crosstab value column (RF_COLUMN.crosstab): a 16-bit count n, then n
 * texts in dimension order. */
#pragma pack(push, 2)
struct RF_CROSSTAB_HEADERS {
    uint16_t count;
    char* texts[1];
};
#pragma pack(pop)
static_assert(offsetof(RF_CROSSTAB_HEADERS, texts) == 2, "crosstab header list");

/* ---- RF_COLUMN: 64 bytes per column, indexed by column number (1-based). */
struct RF_COLUMN {
    uint8_t coltype;       /* +0  RF_COLTYPE */
    uint8_t marks;         /* +1  RF_COLM_* */
    uint16_t flags;        /* +2  RF_COLF_* */
    int32_t length;        /* +4  char(n): n + 1; otherwise the value size */
    uint16_t scale;        /* +8  decimal scale */
    uint16_t model_index;  /* +10 crosstab value-group number / model index */
    char* name;            /* +12 lower-case */
    char* db_name;         /* +16 */
    RF_ATTR_VALUE* compute; /* +20 compute expression (a computed table column) */
    char* initial;         /* +24 initial-value text */
    char* values;          /* +28 values text */
    RF_CODE_TABLE* code_table; /* +32 */
    RF_EXPR_NODE* validation;  /* +36 validation rule (boolean root) */
    RF_EXPR_NODE* validation_msg; /* +40 validation message (string root) */
    RF_GOB* object;        /* +44 display object */
    shlist* objects;       /* +48 objects that show the column */
    int32_t display_length; /* +52 */
    void* crosstab;        /* +56 crosstab extension: RF_CROSSTAB_HEADERS */
    void* spare;           /* +60 edit-style info kept for the info interface */
};
static_assert(sizeof(RF_COLUMN) == 64, "RF_COLUMN is 64 bytes");
static_assert(offsetof(RF_COLUMN, coltype) == 0 && offsetof(RF_COLUMN, flags) == 2 &&
                  offsetof(RF_COLUMN, length) == 4 && offsetof(RF_COLUMN, name) == 12 &&
                  offsetof(RF_COLUMN, compute) == 20 && offsetof(RF_COLUMN, validation) == 36 &&
                  offsetof(RF_COLUMN, object) == 44 && offsetof(RF_COLUMN, display_length) == 52 &&
                  offsetof(RF_COLUMN, spare) == 60,
              "RF_COLUMN layout");

/* ---- Composite attribute blocks. */
struct RF_FONT_ATTRS {
    RF_ATTR_VALUE* height;
    RF_ATTR_VALUE* width;
    RF_ATTR_VALUE* weight;
    RF_ATTR_VALUE* italic;
    RF_ATTR_VALUE* underline;
    RF_ATTR_VALUE* strikethrough;
    RF_ATTR_VALUE* charset;
    RF_ATTR_VALUE* pitch;
    RF_ATTR_VALUE* family;
    RF_ATTR_VALUE* face;
    RF_ATTR_VALUE* orientation;
    RF_ATTR_VALUE* escapement;
    void* entry;       /* the font cache entry in use (presentation) */
    uint16_t dynamic;  /* an attribute is an expression */
    uint16_t shared;
    int32_t width_ratio;
};
struct RF_BACKGROUND {
    RF_ATTR_VALUE* mode;
    RF_ATTR_VALUE* color; /* bit 29 of the value: transparent */
};
struct RF_BRUSH {
    RF_ATTR_VALUE* color;
    RF_ATTR_VALUE* hatch;
    void* entry;       /* the brush cache entry in use (presentation) */
    uint16_t dynamic;  /* an attribute is an expression */
};
struct RF_PEN {
    RF_ATTR_VALUE* style;
    RF_ATTR_VALUE* width;
    RF_ATTR_VALUE* color;
    void* entry;       /* the pen cache entry in use (presentation) */
    uint16_t dynamic;
};
/* html.link, html.linktarget and html.linkargs as one record. */
struct RF_HTML_LINK {
    RF_ATTR_VALUE* url;
    RF_ATTR_VALUE* target;
    RF_ATTR_VALUE* args; /* the argument text as written: "name='value' ..." */
};

/* ---- Bands and groups. */
struct RF_BAND {
    RF_BAND* next;          /* next header band */
    int32_t height;         /* grid units */
    RF_ATTR_VALUE* color;
    RF_GOB* first_object;   /* drawing order */
    RF_GOB* last_object;
    RF_ATTR_VALUE* pointer;
    RECT rect;
    uint16_t scrolls;       /* also the 16-bit 1 of an empty band record */
    uint16_t scrolls_horizontally;
    uint16_t height_autosize;
    uint16_t header_index;  /* index within the header list (0 for header / header[1]) */
    HRGN clip_region;
    HRGN clip_region_right;
    uint32_t slide_state;
    uint16_t kind;          /* RF_BAND_KIND */
    uint16_t level;         /* group bands: the group's 0-based level */
    char* name;             /* "header", "header[2]", "trailer.1", ... (lower case) */
    RF_ATTR_VALUE* text;    /* rich-text presentation: the document text */
};

struct RF_GROUP {
    RF_GROUP* next;          /* inner group */
    RF_GROUP* prev;          /* outer group */
    RF_BAND* header_band;
    RF_BAND* trailer_band;
    int16_t level;           /* 0-based, outermost 0 */
    uint8_t newpage;
    uint8_t resetpagecount;
    RF_SORT_KEYS* sort;      /* "sort" */
    char* sort_text;
    RF_AGGR_LIST* aggregates;
    int32_t start_row;       /* scratch of the regrouping */
    uint16_t key_count;
    RF_EXPR_NODE** keys;     /* "by": typed roots */
    char** key_texts;
};

/* ---- Graphic objects: the common part, then the kind part (RF_GOB.part). */
struct RF_GOB {
    RF_GOB* next;
    RF_GOB* prev;
    char* name;             /* lower case; null for a nameless object */
    RF_ATTR_VALUE* visible;
    RF_BAND* band;
    void* size_cache;
    uint16_t kind;          /* RF_GOB_KIND */
    uint16_t flags;         /* RF_GOBF_* */
    RF_ATTR_VALUE* x;       /* the line keeps x1, y1, x2, y2 in its part */
    RF_ATTR_VALUE* y;
    RF_ATTR_VALUE* height;
    RF_ATTR_VALUE* width;
    RF_ATTR_VALUE* tag;
    RF_ATTR_VALUE* pointer;
    RF_HTML_LINK html;
    RF_ATTR_VALUE* html_valueishtml;
    RF_ATTR_VALUE* html_appendedhtml;
    RF_FONT_ATTRS* font;    /* column, compute, text, button, group box */
    RF_BACKGROUND background;
    RF_ATTR_VALUE* color;   /* text colour */
    RF_ATTR_VALUE* alignment; /* 0 left, 1 right, 2 centre, 3 justify */
    RF_ATTR_VALUE* border;
    RF_ATTR_VALUE* format;
    void* vm_object;        /* the script object of the dot notation (rfObjectVmInstance) */
    uint16_t band_number;   /* number of the object within its band, from 1 */
    uint16_t spare;
    void* part;             /* RF_GOB_COLUMN, RF_GOB_GRAPH, ... by kind; null for kinds without one */
};

/* Edit-style families and their kind bits (low bits of edit_flags). */
#define RF_EDIT_EDIT 1u
#define RF_EDIT_DDLB 2u
#define RF_EDIT_CHECKBOX 4u
#define RF_EDIT_RADIOBUTTONS 8u
#define RF_EDIT_DDRF 16u
#define RF_EDIT_EDITMASK 32u
#define RF_EDIT_KIND_MASK 0x3Fu
/* A column object without an edit style: its word when its column has a values text, else 1. */
#define RF_EDIT_DEFAULT_WITH_VALUES 0x40000002u

/* column_options */
#define RF_COLOPT_CROSSTAB_REPEAT 0x0010u
#define RF_COLOPT_BITMAPNAME 0x0020u
#define RF_COLOPT_CRITERIA_OVERRIDE 0x0040u
#define RF_COLOPT_CRITERIA_REQUIRED 0x0080u
#define RF_COLOPT_EXTERNAL_LEADING 0x0100u
#define RF_COLOPT_LINEREMOVE 0x0200u
#define RF_COLOPT_MULTILINE 0x0400u
#define RF_COLOPT_WIDTH_AUTOSIZE 0x0800u

/* The attributes of a column object's edit style. */
struct RF_EDIT_ATTRS {
    RF_ATTR_VALUE* format;   /* edit.format */
    RF_ATTR_VALUE* mask;     /* editmask.mask */
    char* name;              /* edit.name, ddrf.name */
    char* display_column;    /* ddrf.displaycolumn */
    char* data_column;       /* ddrf.datacolumn */
    char* spin_range;        /* editmask.spinrange */
    char* check_text;        /* checkbox.text */
    char* check_on;
    char* check_off;
    char* check_other;
    int16_t focus_rectangle; /* 1 unless ...focusrectangle=no */
    int16_t spin_increment;
    int16_t percent_width;
    int16_t lines;
    int16_t display_column_number; /* cached by the presentation */
    int16_t data_column_number;
};

struct RF_GOB_COLUMN {
    int16_t column;           /* column number */
    int16_t tab_sequence;     /* 0 and 32766 mean none */
    int32_t row_in_detail;    /* 0-based */
    uint32_t edit_flags;      /* kind and option bits */
    RF_EDIT_ATTRS edit;
    int16_t edit_limit;       /* radio buttons: the number of columns */
    int16_t edit_style_index; /* -1 none (presentation) */
    int16_t ime_mode;
    uint16_t column_options;  /* RF_COLOPT_* */
    RF_ATTR_VALUE* protect;
    RF_ATTR_VALUE* criteria_required_attr; /* kept for criteria texts */
    char* accelerator;
};

struct RF_GOB_COMPUTE {
    RF_EXPR_NODE* expression; /* root of any type */
    uint16_t result_kind;     /* 2 number, 5 time, 3 date or datetime, 1 otherwise */
    uint16_t spare;
};

struct RF_GOB_TEXT {
    RF_ATTR_VALUE* text;
};

struct RF_GOB_BITMAP {
    RF_ATTR_VALUE* filename;
    RF_ATTR_VALUE* invert;
    RF_ATTR_VALUE* transparentcolor; /* absent: no transparent colour */
    RF_ATTR_VALUE* rotation;         /* 16-bit, for the image loader */
    RF_ATTR_VALUE* page;             /* 16-bit, for the image loader */
    void* image;                     /* the image loaded for the object (presentation), or null */
};

/* Rectangle, ellipse, round rectangle and line. */
struct RF_GOB_SHAPE {
    RF_PEN pen;
    RF_BRUSH brush;
    RF_ATTR_VALUE* ellipse_height;
    RF_ATTR_VALUE* ellipse_width;
    RF_ATTR_VALUE* x1;
    RF_ATTR_VALUE* y1;
    RF_ATTR_VALUE* x2;
    RF_ATTR_VALUE* y2;
};

struct RF_GOB_TABLEBLOB {
    char* table;
    char* key_clause;
    RF_ATTR_VALUE* template_file;
    RF_ATTR_VALUE* ole_class;
    RF_ATTR_VALUE* client_name; /* "No Name" by default */
    int16_t column;
    int16_t label_cell;
};

struct RF_GRAPH_DISPATTR {
    RF_FONT_ATTRS font;
    RF_ATTR_VALUE* backcolor;
    RF_ATTR_VALUE* textcolor;
    RF_ATTR_VALUE* alignment;
    RF_ATTR_VALUE* format;
    RF_ATTR_VALUE* autosize;
    RF_ATTR_VALUE* displayexpression;
};

struct RF_GRAPH_AXIS {
    RF_ATTR_VALUE* autoscale;
    RF_ATTR_VALUE* displayeverynlabels;
    RF_ATTR_VALUE* droplines;
    RF_ATTR_VALUE* frame;
    RF_ATTR_VALUE* label;
    RF_ATTR_VALUE* majordivisions;
    RF_ATTR_VALUE* majorgridline;
    RF_ATTR_VALUE* majortic;
    RF_ATTR_VALUE* maximumvalue;
    RF_ATTR_VALUE* minimumvalue;
    RF_ATTR_VALUE* maxvaldatetime;
    RF_ATTR_VALUE* minvaldatetime;
    RF_ATTR_VALUE* minordivisions;
    RF_ATTR_VALUE* minorgridline;
    RF_ATTR_VALUE* minortic;
    RF_ATTR_VALUE* originline;
    RF_ATTR_VALUE* primaryline;
    RF_ATTR_VALUE* roundto;
    RF_ATTR_VALUE* roundtounit;
    RF_ATTR_VALUE* scaletype;
    RF_ATTR_VALUE* scalevalue;
    RF_ATTR_VALUE* secondaryline;
    RF_ATTR_VALUE* shadebackedge;
    RF_GRAPH_DISPATTR dispattr;
    RF_GRAPH_DISPATTR labeldispattr;
};

#define RF_GRAPHF_PLOTNULLDATA 0x2000u
#define RF_GRAPHF_DRAWING 0x4000u /* the object is being drawn */

/* One graph of a graph object (RF_GOB_GRAPH.graphs is a table of graph_count pointers to them). */
struct RF_GRAPH_ENTRY {
    uint32_t zero;
    void* graph; /* the graph engine's handle */
};

struct RF_GOB_GRAPH {
    RF_ATTR_VALUE* graph_type;
    RF_ATTR_VALUE* back_color;
    RF_ATTR_VALUE* shade_color;
    RF_EXPR_NODE* series;     /* expression list (182) or null */
    RF_ATTR_VALUE* series_sort;
    RF_EXPR_NODE* category;
    RF_ATTR_VALUE* category_sort;
    RF_EXPR_NODE* values;
    RF_ATTR_VALUE* title;
    RF_GRAPH_DISPATTR title_dispattr;
    RF_GRAPH_DISPATTR pie_dispattr;
    RF_GRAPH_AXIS category_axis;
    RF_GRAPH_AXIS series_axis;
    RF_GRAPH_AXIS values_axis;
    RF_ATTR_VALUE* perspective;
    RF_ATTR_VALUE* rotation;
    RF_ATTR_VALUE* elevation;
    RF_ATTR_VALUE* depth;
    RF_ATTR_VALUE* spacing;
    RF_ATTR_VALUE* overlap_percent;
    RF_ATTR_VALUE* legend;
    RF_GRAPH_DISPATTR legend_dispattr;
    int32_t graph_count;
    void* graphs;
    int16_t range;
    uint16_t graph_flags;
    uint16_t aggr_first; /* slice [first, last) of the object-scope aggregate list */
    uint16_t aggr_last;
};

struct RF_GOB_CROSSTAB {
    char* columns;     /* the list texts; parsed against the source definition when used */
    char* rows;
    char* values;
    RF_EXPR_NODE* columns_list;
    RF_EXPR_NODE* rows_list;
    RF_EXPR_NODE* values_list;
    char* source_names;
    uint8_t crosstab_only;
    uint8_t dynamic;    /* from rowframe crosstab.dynamic */
    uint8_t static_mode; /* crosstab.staticmode and crosstab.ignorenew: set by Modify, not saved */
    uint8_t ignore_new;
    uint16_t aggr_first;
    uint16_t aggr_last;
};

struct RF_GOB_REPORT {
    char* dataobject;   /* the child definition's name */
    RF_ATTR_VALUE* criteria;
    RF_EXPR_NODE* nest_arguments; /* expression list (182) */
    RF_ATTR_VALUE* newpage;
    RF_ATTR_VALUE* trail_footer;
    int16_t report_number; /* 1-based number of the nested report of the definition */
    int16_t spare;
};

struct RF_GOB_OLE {
    RF_EXPR_NODE* target;   /* expression lists (182) */
    RF_EXPR_NODE* groupby;
    RF_ATTR_VALUE* activation;
    RF_ATTR_VALUE* displaytype;
    RF_ATTR_VALUE* contentsallowed; /* 2 when not given */
    RF_ATTR_VALUE* linkupdateoptions;
    RF_ATTR_VALUE* binaryindex;
    RF_ATTR_VALUE* client_name;
    RF_ATTR_VALUE* dragtarget;
    RF_ATTR_VALUE* type;
    int16_t range;
    uint16_t aggr_first;
    uint16_t aggr_last;
    void* data;             /* the kept OLE data, in the grid's storage: 32-bit length n, n bytes */
    uint16_t ole_flags;     /* RF_OLEF_* (presentation) */
    uint16_t spare;
    /* run time (presentation): the owning grid and the object's control table */
    RF_INSTANCE* grid;
    int32_t control_count;  /* 0 or 1 */
    void** controls;        /* RF_OLE_CONTROL_ENTRY pointers; one entry is used */
};
#define RF_OLEF_DESTROYING 0x0100u /* a control of the object is being destroyed */
#define RF_OLEF_DRAWING 0x2000u    /* the object is being drawn */

/* Button bits (a word of the button part). */
#define RF_BUTTONF_ENABLED 0x20u
#define RF_BUTTONF_SUPPRESS_EVENTS 0x40u
#define RF_BUTTONF_DEFAULT_PICTURE 0x80u

struct RF_GOB_BUTTON {
    RF_ATTR_VALUE* text;
    RF_ATTR_VALUE* filename;
    RF_ATTR_VALUE* vtextalign;
    RF_ATTR_VALUE* htextalign;
    int16_t action;          /* 0 to 20 */
    uint16_t button_flags;   /* RF_BUTTONF_* */
    RF_ATTR_VALUE* transparentcolor; /* of the picture file */
    RF_ATTR_VALUE* rotation;
    RF_ATTR_VALUE* page;
    void* image;             /* the picture file's image while it is kept (presentation) */
};

/* ---- Entries of the grid's name index (the hash of bands and objects by lower-case name). A
 *      computed field's expression is read from its object, which Modify may give a new one. */
struct RF_NAME_ENTRY {
    const char* name;
    RF_GOB* object;           /* null for a band */
    RF_BAND* band;
};

/* ---- Presentation records set by the syntax. */
struct RF_RICHTEXT_SETTINGS {
    HMODULE library;          /* the rich-text library, loaded by the presentation */
    uint8_t headerfooter, wordwrap, popmenu, displayonly, rulerbar, tabbar, toolbar, pictureframe;
    uint8_t inputfieldnamesvisible, inputfieldsvisible, tabsvisible, returnsvisible, spacesvisible;
    uint8_t spare[3];
    int32_t inputfieldbackcolor;
    int32_t backcolor;
    char* initialfile;
    /* the input fields: column objects and computed fields, each list chained by its objects' next */
    RF_GOB* column_fields;
    RF_GOB* compute_fields;
    /* the rich-text library's save area of its callbacks, and the one recorded before it */
    int32_t* save_area;
    int32_t* previous_save_area;
};

struct RF_HTMLTABLE {
    RF_ATTR_VALUE* generate_css;
    RF_ATTR_VALUE* nowrap;
    RF_ATTR_VALUE* border;
    RF_ATTR_VALUE* cell_spacing;
    RF_ATTR_VALUE* cell_padding;
    RF_ATTR_VALUE* stylesheet;
    RF_ATTR_VALUE* width;
};

struct RF_HTMLGEN {
    RF_ATTR_VALUE* generate_javascript;
    RF_ATTR_VALUE* client_events;
    RF_ATTR_VALUE* client_validation;
    RF_ATTR_VALUE* client_computed_fields;
    RF_ATTR_VALUE* client_formatting;
    RF_ATTR_VALUE* client_scriptable;
    RF_ATTR_VALUE* first_on_page;
    RF_ATTR_VALUE* page_size;
    RF_ATTR_VALUE* self_link;
    RF_ATTR_VALUE* self_link_args;
    RF_ATTR_VALUE* encode_self_link_args;
    RF_ATTR_VALUE* object_name;
    RF_ATTR_VALUE* browser;
    RF_ATTR_VALUE* html_version;
    RF_ATTR_VALUE* resource_base;
    RF_ATTR_VALUE* common_js_file;
    RF_ATTR_VALUE* date_js_file;
    RF_ATTR_VALUE* number_js_file;
    RF_ATTR_VALUE* string_js_file;
    RF_ATTR_VALUE* user_js_file;
    RF_ATTR_VALUE* netscape_layers;
    RF_ATTR_VALUE* tab_index_base;
    /* the web paging state */
    int32_t page_first_row;
    int32_t page_size_value;
    int32_t page_current_row;
    char* page_sort_text;
    int32_t fourgl_web;
    int32_t generation_sequence; /* of the last generation */
    int32_t page_shown_first;    /* the rows that generation wrote: [first, end), -1 unknown */
    int32_t page_shown_end;
};

/* A help topic of a dialog: help.typeid.<dialog>. */
struct RF_HELP_TOPIC {
    char* dialog; /* "setsort", "retrieve.criteria", ... */
    char* topic;
};

/* ---- Stored-procedure methods (delete, insert, update). */
enum RF_METHOD_SOURCE : uint16_t {
    RF_MARG_COLUMN = 1,
    RF_MARG_COMPUTE = 2,
    RF_MARG_EXPRESSION = 3,
    RF_MARG_UNUSED = 6
};
struct RF_METHOD_ARG {
    char* name;
    uint16_t source;    /* RF_METHOD_SOURCE */
    uint16_t direction; /* 1 IN, 2 OUT, 3 INOUT */
    uint16_t column;
    uint16_t value;     /* 4 ORIG, 5 NEW */
    char* compute_name;
    RF_EXPR_NODE* expression;
};
struct RF_METHOD {
    uint16_t kind;      /* 0 "SQL", 1 "SP" */
    uint16_t arg_count;
    char* procedure;
    RF_METHOD_ARG* args;
};
enum { RF_METHOD_DELETE = 0, RF_METHOD_INSERT = 1, RF_METHOD_UPDATE = 2, RF_METHOD_COUNT = 3 };

/* Definition flags word. */
#define RF_DEFF_NO_QUERY 0x00000001u
#define RF_DEFF_RETRIEVING 0x00000002u
#define RF_DEFF_IMPORT_TRACE 0x00400000u
#define RF_DEFF_KEY_IN_PLACE 0x40000000u
/* Retrieve flags word. */
#define RF_RETRIEVE_AS_NEEDED 0x08000000u
/* Storage modes. */
#define RF_STORAGE_MEMORY 0
#define RF_STORAGE_DISK 1
/* Answers of a change of the storage mode (rfDiskStorageSetMode). */
#define RF_STORAGE_MOVED 1         /* every value moved */
#define RF_STORAGE_NO_FILE 0       /* no disk file could be opened: everything stays in memory */
#define RF_STORAGE_NOT_WRITTEN (-1) /* a value could not be written: everything stays in memory */
#define RF_STORAGE_NOT_READ (-2)    /* a value could not be read back: everything stays on disk */

/* One stored row of the data section: a value per item slot. */
struct RF_STORED_VALUE {
    uint8_t is_null;
    uint8_t coltype;
    uint16_t spare;
    union {
        char* text;       /* char and timestamp */
        double number;    /* number, real */
        int32_t integer;  /* long */
        uint32_t uinteger; /* ulong */
        PSH_DEC* decimal;
        PSH_TIME* time;   /* datetime, date, time */
    };
};

/* ---- Rows (their operations: grid/data). The records sit here, beside the buffers that hold
 *      them, because the expression evaluator reads rows too and lies below grid/data. */
/* An item slot or kept original: a value pointer in memory mode, a file offset of the disk
 * storage for the non-blob kinds in disk mode; 0 is null either way. */
typedef uintptr_t RF_ITEM_SLOT;
static_assert(sizeof(RF_ITEM_SLOT) == 4, "item slots are 32-bit");
/* A kept-originals entry that holds no original. */
constexpr RF_ITEM_SLOT RF_NO_ORIGINAL = 0xFFFFFFFFu;

/* Row status bits (RF_ROW_HEADER.status). */
#define RF_ROWF_NEW 0x8000u
#define RF_ROWF_MODIFIED 0x4000u
#define RF_ROWF_DELETED 0x2000u
#define RF_ROWF_KEY_CHANGED 0x1000u
#define RF_ROWF_WRITTEN 0x0800u
#define RF_ROWF_BLOB_CHANGED 0x0040u /* an OLE blob item of the row changed since its last write */

/* Row and item status. */
enum RF_ROW_STATUS { RF_NOT_MODIFIED = 0, RF_DATA_MODIFIED = 1, RF_NEW = 2, RF_NEW_MODIFIED = 3 };

/* Line-record flags. */
#define RF_LINEF_SELECTED 0x8000u
#define RF_LINEF_OWN_HEIGHT 0x4000u

/* The layout, selection and group data of a row in one grid that shows it. */
struct RF_LINE_RECORD {
    int32_t y;             /* position in the grid's layout, device units */
    int32_t height;        /* device units */
    int32_t own_height;    /* grid units, valid with RF_LINEF_OWN_HEIGHT */
    int32_t page;
    int32_t absolute_page;
    void* group_break;
    RF_INSTANCE* owner;    /* the grid whose record this is */
    void* nest;            /* nested-report data of the row */
    uint16_t flags;        /* RF_LINEF_* */
    uint16_t column;       /* a nested grid's own newspaper column the row lies in, from 1; 0 without */
    void* aggregates[1];   /* one per group level of the owner */
};
static_assert(offsetof(RF_LINE_RECORD, owner) == 24 && offsetof(RF_LINE_RECORD, flags) == 32 &&
                  offsetof(RF_LINE_RECORD, aggregates) == 36,
              "RF_LINE_RECORD layout");

/* The hot record of a row: the words a set of a fixed-size value reads and writes, apart from the
 * row block in never-moving chunks of its definition (grid/data), so that a script setting a
 * column row after row touches a few bytes per row. Bit c - 1 of a word of marks stands for column
 * c (1 .. RF_SPOT_COLUMNS). The row's status word (RF_ROWF_*) and, beside it, the marks of the
 * columns whose value lies in its place and whose original the row keeps (quiet: in_place and kept
 * both, so that a set of such a value reads one word to learn both); its count of changes; then the
 * word of marks: the columns whose value lies in its place here (in_place: set only where the item
 * slot was found or made so, cleared wherever the slot is set otherwise) and, in a row with the
 * places of its fixed-size values, the columns whose original it keeps (kept, see keptMarks); then
 * the places (RF_DEFINITION.spots). The marks change only through the members below, which keep
 * quiet the two others' intersection. */
struct RF_ROW_HOT {
    uint16_t status;
    uint16_t quiet;
    int32_t changes;
    uint16_t in_place;
    uint16_t kept;

    static constexpr uint16_t mark(int column) { return static_cast<uint16_t>(1u << (column - 1)); }
    void placeIn(int column)
    {
        in_place |= mark(column);
        quiet |= static_cast<uint16_t>(kept & mark(column));
    }
    void leavePlace(int column)
    {
        in_place &= static_cast<uint16_t>(~mark(column));
        quiet &= static_cast<uint16_t>(~mark(column));
    }
    void keep(int column)
    {
        kept |= mark(column);
        quiet |= static_cast<uint16_t>(in_place & mark(column));
    }
    /* column 0: every column's */
    void keptClear(int column)
    {
        const uint16_t left = column ? static_cast<uint16_t>(~mark(column)) : uint16_t{0};
        kept &= left;
        quiet &= left;
    }
};
static_assert(sizeof(RF_ROW_HOT) == 12 && offsetof(RF_ROW_HOT, quiet) == 2 && offsetof(RF_ROW_HOT, in_place) == 8,
              "RF_ROW_HOT layout");
/* The bytes of a hot record before its word of marks. */
constexpr size_t RF_HOT_HEAD = 8;

struct RF_ROW_HEADER {
    RF_ITEM_SLOT* originals; /* one entry per item slot, RF_NO_ORIGINAL where none is kept */
    RF_LINE_RECORD** lines;  /* line_record_count entries */
    RF_ROW_HOT* hot;         /* the row's hot record, never null while the row lives */
    uint16_t inner_bytes;    /* bytes of the row block after the header: parts freed with the row */
    uint16_t hot_bytes;      /* bytes of the hot record: its places are the row's own too */
    uint32_t row_id;
    uint32_t origin_row_id;  /* the id in the grid a change blob brought the row from */
    int32_t state_slot;

    /* The row's status word (RF_ROWF_*) and its count of changes, the two words a set of an item
     * writes: they lie in the row's hot record, apart from the row block. */
    uint16_t& status() { return hot->status; }
    uint16_t status() const { return hot->status; }
    int32_t& change_count() { return hot->changes; }
    int32_t change_count() const { return hot->changes; }
};
static_assert(sizeof(RF_ROW_HEADER) == 28 && offsetof(RF_ROW_HEADER, hot) == 8 && offsetof(RF_ROW_HEADER, row_id) == 16,
              "RF_ROW_HEADER layout");

/* One allocation: column_limit item slots (slot 0 points at the header), the header, then the
 * line-record array and the grid's own line record as the row was made, and the values stored
 * with a row that was made whole (a fetched row). Whatever lies in the inner bytes goes with the
 * row block and is never freed on its own. */
struct RF_ROW {
    RF_ITEM_SLOT items[1];
};

/* The retrieval argument values of a retrieve: 16-bit count, then packed 7-byte entries {type
 * (RF_ARG_TYPE_*), element count (65535 a single value, else an array of that many), value: the
 * value itself for a single value, an array of element pointers for an array}. Strings are texts,
 * numbers doubles, the date and time kinds PSH_TIME records. */
#define RF_RETRIEVE_SINGLE 65535u
#pragma pack(push, 1)
struct RF_RETRIEVE_ARG {
    uint8_t type;
    uint16_t elements;
    void* value;
};
struct RF_RETRIEVE_ARGS {
    uint16_t count;
    RF_RETRIEVE_ARG entries[1];
};
#pragma pack(pop)
static_assert(sizeof(RF_RETRIEVE_ARG) == 7 && offsetof(RF_RETRIEVE_ARGS, entries) == 2, "retrieval argument list");

/* The results of one aggregate list, by slot: a number's result is a double, a string's a string
 * record, a date's a PSH_TIME; a null entry has no value. */
struct RF_AGGR_RESULTS {
    uint16_t count;
    uint16_t spare;
    void* entries[1];
};

/* ---- Row buffers of a definition. Slots at and beyond the count are zero. */
struct RF_DISK_STORAGE;
enum RF_BUFFER_CODE { RF_PRIMARY = 0, RF_DELETE = 1, RF_FILTER = 2, RF_BUFFER_COUNT = 3 };
/* A buffer's rows' hot records, in step with its rows[] for [0, count) (count <= the buffer's
 * count), in one block with their count: made by the row store where the setters' quiet case reads
 * them, and cut back (count lowered) wherever rows[] changes below count without them. road is the
 * grid whose quiet case reads the block (RF_INSTANCE.quiet_hot), if any. */
struct RF_HOT_ROWS {
    int32_t count;
    int32_t capacity;
    RF_INSTANCE* road;
    RF_ROW_HOT* rows[]; /* capacity entries */
};
constexpr size_t rfHotRowsBytes(int32_t capacity)
{
    return offsetof(RF_HOT_ROWS, rows) + sizeof(RF_ROW_HOT*) * static_cast<size_t>(capacity);
}
/* Closes the quiet case of the grid that reads the block (null: none), before the block leaves
 * its buffer, moves or goes. */
inline void rfHotRoadClose(RF_HOT_ROWS* block);
/* A buffer's hold of its block of hot records (null: none). Whatever changes the block a buffer
 * holds (a whole buffer copied over another, a swap, the block made anew or freed) goes through
 * the assignment, which closes the quiet case of the grid reading the block that goes or the one
 * that comes: a grid's quiet case never writes through a block its rows left. */
struct RF_HOT_LINK {
    RF_HOT_ROWS* block;
    RF_HOT_LINK& operator=(const RF_HOT_LINK& other)
    {
        return *this = other.block;
    }
    RF_HOT_LINK& operator=(RF_HOT_ROWS* other)
    {
        if (other != block) {
            rfHotRoadClose(block);
            rfHotRoadClose(other);
            block = other;
        }
        return *this;
    }
    int32_t count() const { return block ? block->count : 0; }
    int32_t capacity() const { return block ? block->capacity : 0; }
    RF_ROW_HOT*& operator[](int32_t index) const { return block->rows[index]; }
};
struct RF_BUFFER {
    int32_t count;
    int32_t capacity;
    RF_ROW** rows;
    RF_HOT_LINK hot;
};
/* The buffer's hot records are in step with its rows below index at most: for a change of rows[]
 * at index and after that does not keep them. */
inline void rfHotRowsCut(RF_BUFFER& buffer, int32_t index)
{
    if (buffer.hot.count() > index)
        buffer.hot.block->count = index > 0 ? index : 0;
}
/* The end of a pass that had other rows stand in rows[] (a copy, one row) with the hot records set
 * aside (their count cut to 0 meanwhile): their count is put back where the block is still the one
 * set aside and nothing made it anew for the rows standing in (a set of an item does so); else
 * they are dropped, and the next quiet set makes them for the buffer's own rows. */
inline void rfHotRowsPutBack(RF_BUFFER& buffer, const RF_HOT_ROWS* saved_hot, int32_t saved_count)
{
    if (buffer.hot.block == saved_hot && buffer.hot.count() == 0 && saved_hot)
        buffer.hot.block->count = saved_count;
    else
        rfHotRowsCut(buffer, 0);
}

/* ---- RF_DEFINITION. */
/* Blocks of one size taken from the storage a run at a time (one lock for the run, not one per
 * block): a fetch's new rows (RF_DEFINITION.row_run, while it stores rows) and the originals
 * arrays of first changes (originals_run). rfRowRunEnd (grid/data) gives back the blocks none
 * took. */
constexpr unsigned long kRowRunBlocks = 32;
struct RF_ROW_RUN {
    size_t size; /* of each block */
    unsigned long next;
    unsigned long count;
    void* blocks[kRowRunBlocks];
};
/* The columns whose fixed-size values have a place in the row's hot record (see RF_DEFINITION.spots). */
constexpr int RF_SPOT_COLUMNS = 16;
constexpr uint8_t RF_NO_SPOT = 0xFF;
/* The kinds of the setters' direct roads (RF_DEFINITION.roads): a long or ulong into a long or
 * ulong column; a double into a number; a real into a real; a decimal into a decimal; a date, time
 * or datetime into any of the three. */
enum RF_ROAD_KIND { RF_ROAD_LONG, RF_ROAD_NUMBER, RF_ROAD_REAL, RF_ROAD_DECIMAL, RF_ROAD_TIME, RF_ROAD_KINDS };
/* A road's word of a column (RF_DEFINITION.road_words): all a set reads of the definition, in one
 * word. Above RF_ROAD_HEADER_SHIFT the words from a row block's start to its header, which every
 * row of the definition has right after its item slots; RF_ROAD_PLACE the bytes from the row's hot
 * record (RF_ROW_HOT) to the column's place there; RF_ROAD_KEY that the column is a key, whose set
 * of a row not new marks the key changed (the row's own mark, RF_ROWF_KEY_CHANGED); RF_ROAD_SHOWN
 * that a display object shows the column. The setters' quiet case (grid/data/quiet_set.h) finds in
 * RF_ROAD_QUIET[k] that it may take the road of the kind k, in RF_ROAD_CURRENT_ROW that it leaves
 * out the current row, as the grid it was made for allows (RF_DEFINITION.quiet_kind), in the bits
 * the others leave; for a column not a key it reads the same in RF_INSTANCE.quiet_places. */
#define RF_ROAD_PLACE 0x000007fcu
#define RF_ROAD_KEY RF_ROWF_KEY_CHANGED
#define RF_ROAD_SHOWN 0x00010000u
#define RF_ROAD_CURRENT_ROW 0x00020000u
#define RF_ROAD_HEADER_SHIFT 18
inline constexpr uint32_t RF_ROAD_QUIET[RF_ROAD_KINDS] = {0x00000001u, 0x00000002u, 0x00000800u, 0x00002000u,
                                                          0x00008000u};
#define RF_ROAD_QUIET_ALL                                                                                         \
    (RF_ROAD_QUIET[0] | RF_ROAD_QUIET[1] | RF_ROAD_QUIET[2] | RF_ROAD_QUIET[3] | RF_ROAD_QUIET[4])
static_assert(!(RF_ROAD_QUIET_ALL & (RF_ROAD_PLACE | RF_ROAD_KEY | RF_ROAD_SHOWN | RF_ROAD_CURRENT_ROW |
                                     ~0u << RF_ROAD_HEADER_SHIFT)) &&
                  !(RF_ROAD_PLACE & RF_ROAD_KEY) &&
                  !((RF_ROAD_PLACE | RF_ROAD_KEY) & (RF_ROAD_SHOWN | RF_ROAD_CURRENT_ROW)) &&
                  RF_ROAD_SHOWN != RF_ROAD_CURRENT_ROW &&
                  (RF_ROAD_SHOWN | RF_ROAD_CURRENT_ROW) < 1u << RF_ROAD_HEADER_SHIFT,
              "the parts of a road's word lie apart");
struct RF_DEFINITION {
    void* transaction;            /* first word: the transaction link (message 0x546) */
    /* rows (runtime, grid/data): the primary, delete and filter buffers */
    RF_BUFFER buffers[RF_BUFFER_COUNT];
    RF_AGGR_LIST* table_aggregates;
    int32_t current_row;
    int32_t first_visible_row;
    int32_t last_visible_row;
    int32_t text_limit;
    RF_GOB** tab_columns;
    shlist* share_list;
    RF_INSTANCE* share_owner;
    uint16_t layout_slot;
    int16_t current_column;
    int16_t tab_column_count;
    int16_t column_object_count;
    int16_t column_limit;         /* the column count + 1 */
    uint16_t has_blob_columns;
    RF_COLUMN* columns;           /* indexed by column number; entry 0 carries definition flags */
    /* set by the compiler */
    uint8_t source_kind;          /* RF_SOURCE_KIND */
    uint8_t spare_byte;
    uint16_t where_option;        /* updatewhere 0 to 2 */
    char* select;                 /* argument references replaced by 0x01 */
    RF_ARG_MARKERS* markers;
    RF_ARG_LIST* args;
    char* update_table;
    RF_KEY_LIST* keys;
    uint32_t flags;               /* RF_DEFF_* */
    RF_METHOD methods[RF_METHOD_COUNT];
    RF_SORT_KEYS* sort;
    char* sort_text;
    RF_EXPR_NODE* filter;         /* boolean root */
    char* filter_text;
    uint32_t retrieve_flags;
    uint16_t storage_mode;
    uint16_t blob_column_count;
    uint16_t computed_column_count;
    uint16_t spare16;
    char* language;
    char* crosstab_data;          /* crosstabdata= */
    char** crosstab_data_lines;   /* crosstabdata(n)=, index n - 1 */
    int32_t crosstab_data_count;
    void* export_chain;           /* head of the export settings chain */
    void* import_chain;
    char* import_trace_file;
    int32_t stored_row_count;
    RF_STORED_VALUE** stored_rows; /* each an array of column_limit values */
    RF_INSTANCE** nested_reports;  /* the report objects' definitions, 1-based report_number */
    int32_t nested_report_count;
    RF_GOB** objects_by_column;
    shhash* shared_roots;          /* attribute roots shared between objects (by text) */
    /* rows (runtime, grid/data) */
    uint16_t line_record_count;    /* line records per row: 1 + the grids sharing the data */
    uint16_t line_record_index;    /* this grid's line record: 0 for the data's owner */
    uint32_t row_id_counter;       /* the id of the last row made */
    int32_t change_counter;        /* counts row moves and discards (the full state keeps it) */
    RF_DISK_STORAGE* disk_storage; /* open while storage_mode is disk */
    int32_t nested_row_count;      /* rows of a nested report held for its parent */
    /* retrieve and aggregates (runtime) */
    RF_RETRIEVE_ARGS* retrieve_args; /* the argument values of the last retrieve */
    RF_AGGR_RESULTS* table_aggregate_results; /* results of table_aggregates */
    /* sort, filter and find (runtime, grid/data) */
    RF_EXPR_NODE* find_expression; /* the last find's boolean root, kept with its text */
    uint16_t filter_changed;       /* the filter was set since it was last applied */
    uint16_t spare_filter;
    int32_t sort_count;            /* interactive sorts run */
    /* database access (runtime, grid/data): the settings of the grid's own transaction (SetTrans)
     * in the order DBMS, log id, log password, server, database, user id, database password,
     * DBParm; the application's session (SetTransObject); the session of the running retrieve and
     * the internal connection when the grid made one; the cursor session of retrieve as needed;
     * the last database error */
    char* db_settings[8];
    struct DBI_SESSION* app_session;
    struct DBI_SESSION* session_in_use;
    struct DBI_SESSION* own_session;
    struct DBI_SESSION* cursor_session;
    int32_t db_error_code;
    char* db_error_text;
    struct RF_QUERY_RECORD* query_record; /* query mode's criteria (grid authoring), in the grid's storage */
    /* rows (runtime, grid/data): while a retrieve runs, the rows of the last one, whose blocks the
     * new rows take in order from reuse_next on; between retrieves its array, emptied, which the
     * primary buffer takes at the next */
    RF_BUFFER reuse;
    int32_t reuse_next;
    struct RF_ROW_RUN* row_run; /* blocks for new rows while a fetch stores rows (grid/data) */
    /* rows (runtime, grid/data): a row made in memory storage has a place for the value of each
     * column of a fixed-size type among columns 1 to RF_SPOT_COLUMNS in its hot record, after a
     * word of marks of the originals it keeps; spots[column] is the place's offset in 4-byte
     * words from the marks (RF_NO_SPOT: none), made for the columns array spots_columns;
     * spots_missing once a row was made without the places */
    RF_COLUMN* spots_columns;
    uint8_t spots[RF_SPOT_COLUMNS + 1];
    uint8_t spot_words; /* the places' bytes / 4 */
    uint8_t spots_missing;
    /* rows (runtime, grid/data): the chunks of the rows' hot records (RF_ROW_HOT), each of
     * hot_record bytes, in the data owner's storage: a list of chunks from hot_chunks (each begins
     * with the next one's address), the free records from hot_free, the unused rest of the last
     * chunk [hot_next, hot_end), hot_live records in use */
    uint16_t hot_record;
    void* hot_chunks;
    void* hot_free;
    char* hot_next;
    char* hot_end;
    int32_t hot_live;
    int32_t hot_chunk_records;
    /* the setters' direct roads (grid/data/row_places.h): bit c of roads[k] says that a setter of
     * the kind k (RF_ROAD_*) writes its value straight into the place of column c, where the row
     * allows it; road_words[c] says where a row block holds the column's value and its header,
     * the marks of a set and whether a display object shows the column (RF_ROAD_*), once a road
     * of the column is open. Made from the definition as it stands once roads_made is 0; every
     * change to what they rest on closes them through rfDirectRoadsClose, which clears them all. */
    uint32_t roads[RF_ROAD_KINDS];
    uint32_t road_words[RF_SPOT_COLUMNS + 1];
    uint8_t roads_made;
    /* the kind of the setters' quiet case (RF_QUIET_*) the words' RF_ROAD_QUIET marks were made
     * for (rfQuietSetsOn), 0 once the roads closed */
    uint8_t quiet_kind;
    /* rows (runtime, grid/data): the blocks the next first changes take their rows' originals
     * arrays from, made a run at a time and given back once a row's originals go (grid/data's
     * takeOriginalsBlock) */
    RF_ROW_RUN originals_run;
};
static_assert(offsetof(RF_DEFINITION, transaction) == 0, "the transaction link is the definition's first word");

/* ---- The instance tag of a live grid: "xrf" and a zero byte. */
#define RF_INSTANCE_TAG "xrf"
#define RF_INSTANCE_TAG_SIZE 4

/* view_flags bits kept by the model: an object of the grid can be moved or resized by the user. */
#define RF_VIEW_OBJECTS_MOVEABLE 0x00020000u
/* view_flags2 bits set by the compiler. */
#define RF_VIEW2_OLE_OBJECTS 0x00000400u
#define RF_VIEW2_COLUMN_MOVE 0x00020000u
#define RF_VIEW2_PRINT_COLLATE 0x00080000u
#define RF_VIEW2_PRINT_PROMPT 0x10000000u
#define RF_VIEW2_NESTED_CHILD 0x01000000u
#define RF_VIEW2_COMPOSITE 0x02000000u
#define RF_VIEW2_NO_DIALOGS 0x00000080u
/* view_flags2: the grid is drawing into a metafile (set by the metafile output for its drawing). */
#define RF_VIEW2_METAFILE 0x00040000u
/* view_flags: print preview (print.preview) */
#define RF_VIEW_PRINT_PREVIEW 0x00001000u
/* view_flags: vertical scrolling by pixels within a row taller than the window, so that every
 * screen page shows one row (set and cleared by the presentation's scroll bars) */
#define RF_VIEW_PIXEL_SCROLL 0x80000000u
/* view_flags3 */
#define RF_VIEW3_PREVIEW_BUTTONS 0x40000000u
#define RF_VIEW3_PRINT_BUTTONS 0x80000000u
/* view_flags3: the layout is measuring a row's height (ROWHEIGHT() answers 0 meanwhile). */
#define RF_VIEW3_MEASURING 0x00008000u
/* state_flags (the data side's state word) */
#define RF_STATE_QUERY_ROWS 0x00000001u
#define RF_STATE_QUERY_MODE 0x00000002u
#define RF_STATE_GRAPH_OBJECTS 0x00004000u
#define RF_STATE_HTMLRF 0x04000000u /* bit 26: web-grid mode */
/* print_state */
#define RF_PRINT_CANUSEDEFAULTPRINTER 0x08000000u
#define RF_PRINT_OVERRIDEPRINTJOB 0x20000000u
#define RF_PRINT_CLIPTEXT 0x40000000u
/* state_flags bits of the data side */
#define RF_STATE_AGGR_DIRTY 0x00000400u /* the aggregates are to be recomputed before a read */
/* export_flags */
#define RF_EXPORTF_TEXT 0x1u
#define RF_EXPORTF_HTML 0x2u
#define RF_EXPORTF_XSLFO 0x4u /* page numbers are written as the formatter's placeholders */
/* model_flags: the object model's own word */
#define RF_MODEL_SYNTAX_MODIFIED 0x00000001u
#define RF_MODEL_NOUSERPROMPT 0x00000002u
#define RF_MODEL_HIDEGRAYLINE 0x00000004u
#define RF_MODEL_SELECTED_MOUSE 0x00000008u
#define RF_MODEL_CROSSTAB_DYNAMIC 0x00000020u

/* ---- RF_INSTANCE: the compiled grid object. The presentation's fields come first, in its
 *      record order; the fields of the other subsystems follow. */
/* Presentation styles (processing=): every other code is laid out as ordinary bands. */
enum : int16_t {
    RF_STYLE_GRID = 1,
    RF_STYLE_LABEL = 2,
    RF_STYLE_GRAPH = 3,
    RF_STYLE_CROSSTAB = 4,
    RF_STYLE_COMPOSITE = 5,
    RF_STYLE_OLE = 6,
    RF_STYLE_RICHTEXT = 7,
};

/* Kinds of the current row's indicator: none, a focus rectangle, the engine's own pointer bitmap
   (loaded for the instance and deleted with it), a host's bitmap (the host's to delete). */
enum : int16_t {
    RF_ROW_INDICATOR_NONE = 0,
    RF_ROW_INDICATOR_RECTANGLE = 1,
    RF_ROW_INDICATOR_BUILT_IN = 2,
    RF_ROW_INDICATOR_HOST_BITMAP = 3,
};

struct RF_INSTANCE {
    char tag[RF_INSTANCE_TAG_SIZE];
    qwstg_context* stg;
    qwstg_subpool* stg_pool;
    HWND hwnd;
    uint32_t style_flags;
    RF_DEFINITION* definition;
    RF_BAND* header_bands;
    RF_BAND* footer_band;
    RF_BAND* detail_band;
    RF_BAND* summary_band;
    RF_BAND* background_band;
    RF_BAND* foreground_band;
    RF_GROUP* groups;
    uint32_t group_headers_height;
    void* font_cache;
    void* brush_cache;
    void* pen_cache;
    void* cursor_cache;
    int32_t event_result;
    uint32_t click_time;
    int32_t click_row;
    RF_GOB* click_object;
    char* mask_general;
    char* mask_datetime;
    char* mask_date;
    char* mask_time;
    char* edit_mask_datetime;
    char* edit_mask_date;
    char* edit_mask_time;
    int16_t char_width;
    int16_t char_height;
    int16_t device_dpi_x;
    int16_t screen_dpi_x;
    int16_t device_dpi_y;
    int16_t screen_dpi_y;
    int32_t page_height;
    int32_t page_width;
    int16_t row_indicator_mode; /* RF_ROW_INDICATOR_* */
    uint32_t row_indicator_offset;
    HBITMAP row_indicator_bitmap; /* the instance's own only for RF_ROW_INDICATOR_BUILT_IN */
    int16_t row_indicator_height;
    int16_t row_indicator_width;
    uint32_t background_color;
    int16_t client_width;
    int16_t client_height;
    int32_t hscroll_x;
    int32_t hscroll_x_right;
    int32_t vscroll_y;
    int32_t vscroll_y2;
    int32_t preview_scroll_y;
    int32_t hscroll_max;
    int32_t hscroll_max_right;
    int32_t vscroll_max;
    int32_t content_width;
    int32_t pane_width;
    int32_t pane_width_right;
    int32_t detail_area_height;
    int32_t hline_step;
    int32_t vline_step;
    HWND hbar_left;
    HWND hbar_right;
    HWND split_bar;
    HWND vbar_child;
    HWND corner_static;
    HCURSOR split_cursor;
    uint16_t split_x;
    int16_t split_tracker_x;
    void* edit_styles;
    HWND edit_hwnd;
    int16_t edit_style_index;
    int16_t units;
    RECT edit_rect;
    int32_t eval_row;
    obthis* session;
    void* error_frame;
    RF_AGGR_LIST* graph_aggregates; /* the object-scope (graph, crosstab, object) aggregate list */
    RF_AGGR_LIST* page_aggregates;
    int32_t print_page;
    void* refresh_objects;
    int32_t refresh_interval;       /* timer_interval= */
    uint32_t refresh_last_tick;
    RF_EXPR_CONTEXT* expr_context;
    shhash* name_index;
    int32_t named_object_count;
    HBITMAP print_snapshot;
    char* sparse_text;
    RF_GOB** sparse_objects;
    int16_t sparse_count;
    int16_t presentation_style;     /* processing=, RF_STYLE_* */
    int16_t syschar;
    void* region_list;
    void* library_list;
    char* print_document_name;
    char* printer_name;
    char* print_filename;
    char* page_range_text;
    int32_t print_margin_left;
    int32_t print_margin_right;
    int32_t print_margin_top;
    int32_t print_margin_bottom;
    int32_t print_columns_width;
    int16_t print_orientation;
    int16_t print_paper_size;
    int16_t print_paper_source;
    int16_t print_copies;
    int16_t print_quality;
    int16_t print_color;
    int16_t print_duplex;
    int16_t print_scale;
    int16_t pages_across;           /* print.columns */
    int16_t page_range_include;
    int16_t snake_column;
    char* printer_driver;
    char* printer_device;
    char* printer_port;
    int16_t page_origin_x;
    int16_t page_origin_y;
    int16_t page_margin_right;
    int16_t page_margin_bottom;
    uint32_t print_state;
    HFONT preview_font;
    PSH_TIME* print_time;
    int16_t label_width;
    int16_t label_height;
    int16_t label_rows;
    int16_t label_rows_spacing;
    int16_t label_columns;
    int16_t label_columns_spacing;
    int16_t label_topdown;
    int16_t label_sheet;
    int16_t label_shape;
    int16_t label_ellipse_height;
    int16_t label_ellipse_width;
    int16_t rows_per_detail;
    int16_t zoom_percent;
    uint16_t autoscroll_timer;
    shlist* selection;
    RF_GOB* track_object;
    void* track_record;
    uint16_t track_handle;
    int16_t print_zoom_percent;
    int16_t page_detail_height;
    int16_t preview_page_height;
    int16_t preview_page_width;
    int16_t grid_lines;
    char* message_title;
    HWND query_edit_hwnd;
    char* help_file;
    char* help_typeid;
    int16_t help_command;
    HWND query_list_hwnd;
    HWND query_first_edit_hwnd;
    HCURSOR resize_cursor;
    char* dropdown_name;
    int32_t page_offset_y;
    int32_t preview_scroll_x;
    void* nest_placement;
    int32_t autosize_margin;
    int32_t last_row_height;
    int32_t resize_row;
    HCURSOR row_resize_cursor;
    int16_t font_bias;
    int16_t resize_last_y;
    int16_t resize_start_y;
    int16_t row_resize;
    int32_t page_table_last;
    int32_t print_across_index;
    void* page_table;
    int32_t last_page_index;
    int32_t preview_page;
    int32_t preview_sub_page;      /* the physical page shown of a record that spans several */
    int32_t preview_pages_before;  /* pages_before of the record preview_page names */
    int32_t preview_scroll_x_page; /* preview_scroll_x in usable page widths */
    char* error_text;
    void* ole_inplace;
    RF_RICHTEXT_SETTINGS* richtext_settings;
    void* report_file;
    uint32_t event_args[6];
    void* pending_ref;
    void* notify_func;
    char decimal_char;
    uint32_t event_mask[2];
    HWND page_indicator;
    void* pressed_object;
    int32_t pressed_row;
    void* wheel_state;
    int32_t report_height;
    uint32_t view_flags;
    uint32_t view_flags2;
    uint32_t view_flags3;
    char* object_name;
    void* file_resolver;
    int32_t anim_count;
    int32_t anim_capacity;
    void* anim_entries;
    RF_INSTANCE* dropdown_owner;
    void* renderer;
    void* screen_renderer;
    int32_t laid_out_for_printer;
    int32_t custom_page_width;
    int32_t custom_page_length;
    int16_t layout_zoom_percent;   /* the zoom the line records' heights were measured at (0: none yet) */

    /* identity and environment */
    uint32_t session_mark;
    int32_t library_count;
    void* vm_object;               /* the grid's script object (rfObjectVmInstance) */
    void* object_storage;          /* made by rfCreateObjectStorage */
    /* presentation settings of the syntax */
    uint32_t model_flags;          /* RF_MODEL_* */
    uint32_t state_flags;          /* RF_STATE_* and the data side's state bits */
    /* Non-zero while a comparison evaluates an expression for one row record put in place of the
     * primary rows (rfCompareRows): the all-rows and page aggregates are not computed then, over
     * a one-row buffer. */
    uint16_t row_stand_in;
    int16_t help_typeid_count;
    RF_HELP_TOPIC* help_topics;
    char* pointer_text;            /* rowframe pointer= */
    char* label_name;              /* label.name */
    int32_t release;               /* the release number of the syntax */
    char* ole_client_class;
    char* ole_client_name;
    RF_HTMLTABLE* htmltable;
    RF_HTMLGEN* htmlgen;
    /* model indexes */
    RF_GOB** computes;             /* computed fields by id - 1001 */
    int32_t compute_count;
    int32_t group_levels;
    void* page_aggregate_results;
    void* object_aggregate_results;
    RF_GOB** object_order;         /* every object in the order of the syntax text */
    int32_t object_count;
    /* runtime state of the other subsystems */
    uint32_t notify_words[8];
    void* query_windows;
    char* criteria_data;
    void* crosstab_storage;
    RF_INSTANCE* previous_grid;
    void* nested_context;
    void* export_templates;
    void* import_templates;
    char** library_search;         /* library_list when a name is a library file, else null */
    char* validating_text;         /* the item text a validation rule is checking, or null */
    char* pending_edit_text;       /* a windowless grid's edit text of the current item, or null */
    uint32_t export_flags;         /* RF_EXPORTF_*: what an export is rendering the grid into */
    /* the storage context of contents taken from another compile (rfTakeContents), ended with
     * them; null while the contents live in stg_pool of stg */
    qwstg_context* contents_stg;
    /* the SQL text the host may read and replace while it is told of a statement, and its buffer
     * size; the retrieve counter */
    char* sql_preview;
    int32_t sql_preview_size;
    int32_t retrieve_count;
    /* the row (1-based) and buffer an update is writing; 0 outside an update */
    int32_t update_row;
    int32_t update_buffer;
    /* the table of the grids this grid exchanges changes with (grid/data), null until the first
     * exchange */
    void* state_table;
    /* set by the layout when a band is higher than the printable page */
    int32_t bands_exceed_page;
    /* a crosstab's last picture (client size) kept while it is rebuilt: painting then only copies
     * it; owned by the grid, deleted with its window */
    HBITMAP crosstab_image;
    /* the Java library's text of the last failed PDF export through FOP, in the grid's storage;
     * null until one failed */
    char* pdf_failure_text;
    /* the code pointer the web generation is given for its loads (rfSetWebLoadCallback) */
    void* web_load_callback;
    /* Modify's work pool in the grid's context, made at the first Modify and emptied after every
     * statement; busy while a batch uses it (a Modify inside one makes its own) */
    qwstg_subpool* modify_pool;
    int32_t modify_pool_busy;
    /* the script objects made for the grid's objects (rfObjectVmInstance), each held by a counted
     * reference of the grid's until its object or the grid's contents go (grid/model/dot_notation.cpp) */
    void* kept_script_objects;
    /* the application's script functions running now from the grid's expressions (their depth),
     * and the release that the grid's destruction asked for meanwhile: the grid stays a live
     * instance, calls no further function and is released when the outermost entry that
     * evaluated leaves, which answers the grid's failure (grid/expr/eval/script_calls.cpp,
     * grid/data/error_frame.h) */
    int32_t script_calls;
    int32_t release_deferred;
    /* the definition the setters' quiet case (grid/data/quiet_set.h) writes through, its road
     * words marked for the case the grid allows (RF_DEFINITION.quiet_kind): set by the setters'
     * direct road when the grid is out of query mode, outside a nested child and without a state
     * table, its aggregates marked to be recomputed; null otherwise. Whatever changes one of
     * those, the grid's window style or its definition clears it first (rfQuietSetsOff,
     * rfAggrDirtyClear); a freed record holds null (instance records are never given back to the
     * system, see grid/model/instance.cpp). */
    RF_DEFINITION* quiet_definition;
    /* what the quiet case reads: quiet_definition where it is set, else the closed definition
     * (rfQuietRoadClosed), whose every place and road word is 0; never null, a freed record's and
     * a record's on the list of records too (grid/model/instance.cpp), so that the case tests no
     * pointer before the column's place */
    const RF_DEFINITION* quiet_road;
    /* the rows the quiet case writes: the block of hot records of quiet_definition's primary
     * buffer (RF_HOT_ROWS.road names the grid there) where the case is open, else the closed block
     * (rfHotRowsClosed) of count 0, which every row fails; never null, as quiet_road */
    const RF_HOT_ROWS* quiet_hot;
    /* the quiet case of a column not a key whose current row it does not leave out, made with the
     * definition's road words (rfQuietSetsOn) and read only through an open quiet_hot:
     * quiet_places[k][c] is the place of column c in a row's hot record (the road word's
     * RF_ROAD_PLACE, never 0) where the word opens the road of the kind k to such a column; else 0,
     * and the case reads the word */
    uint16_t quiet_places[RF_ROAD_KINDS][RF_SPOT_COLUMNS + 1];
    /* on the rows' owner: the passes that lend the primary rows to an array of their own while
     * they run (a graph loading its data), during which the script routines that change rows are
     * refused, and whether that refusal was told since the first of them began (grid/data/rows_lent.cpp) */
    uint16_t rows_lent;
    uint16_t rows_refusal_told;
};
/* The kinds of the quiet case: none, a grid without a window, and one with a window, whose quiet
 * case leaves out the current row and the columns a display object shows. */
enum : uint8_t { RF_QUIET_NONE = 0, RF_QUIET_WINDOWLESS = 1, RF_QUIET_UNSHOWN = 2 };
/* The definition of no rows whose every quiet place and road word is 0, which the quiet case of a
 * grid that does not allow it reads (RF_INSTANCE.quiet_road): it sends every set to the whole
 * setter. Nothing writes it. */
extern const RF_DEFINITION rfQuietRoadClosed;
/* The block of no hot records that a grid whose quiet case is closed reads (RF_INSTANCE.quiet_hot).
 * Nothing writes it. */
extern const RF_HOT_ROWS rfHotRowsClosed;
/* Clears the setters' quiet case of the grid, before a change to what it rests on. */
inline void rfQuietSetsOff(RF_INSTANCE* instance)
{
    instance->quiet_definition = nullptr;
    instance->quiet_road = &rfQuietRoadClosed;
    instance->quiet_hot = &rfHotRowsClosed;
}
/* The block names the grid that opened its quiet case on it; the grid's record, never given back
 * to the system, may have been freed or taken by another grid since, which then reads another block
 * or none. */
inline void rfHotRoadClose(RF_HOT_ROWS* block)
{
    if (!block || !block->road)
        return;
    if (block->road->quiet_hot == block)
        rfQuietSetsOff(block->road);
    block->road = nullptr;
}
/* Takes the mark that the aggregates are to be recomputed, as their computation does: the quiet
 * case rests on the mark being there already (a set outside it makes it), so it ends too. */
inline void rfAggrDirtyClear(RF_INSTANCE* instance)
{
    instance->state_flags &= ~RF_STATE_AGGR_DIRTY;
    rfQuietSetsOff(instance);
}
static_assert(offsetof(RF_INSTANCE, tag) == 0 && sizeof(((RF_INSTANCE*)nullptr)->tag) == 4,
              "an instance begins with its 4-byte tag");

#endif
