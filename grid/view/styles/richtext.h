/* The rich-text presentation's entries for the rich-text control library (the rfrte_* exports,
 * all __stdcall with 32-bit arguments) and the records they fill, and the two operations other
 * parts ask of the presentation. Reached through grid/view/view.h. */
#ifndef QW_GRID_VIEW_STYLES_RICHTEXT_H
#define QW_GRID_VIEW_STYLES_RICHTEXT_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "grid/model/model.h"

/* RF_RTE_COLUMN_INFO.flags and RF_RTE_COMPUTE_INFO.flags. */
#define RF_RTE_VISIBLE 0x20u
#define RF_RTE_ALIGNED 0x01u
#define RF_RTE_MULTILINE 0x100u
#define RF_RTE_LINEREMOVE 0x40u
#define RF_RTE_FIXED_WIDTH 0x80u
#define RF_RTE_TAB_STOP 0x04u

#pragma pack(push, 1)
struct RF_RTE_COLUMN_INFO {
    char* name;
    uint16_t flags;
    int16_t width;
    RF_GOB* object;
    char* format;
};
struct RF_RTE_COMPUTE_INFO {
    char* name;
    char* expression;
    uint16_t flags;
    int16_t width;
    RF_GOB* object;
    char* format;
};
struct RF_RTE_PRINT_INFO {
    char* page_range;
    char* document_name;
    char* device;
    char* port;
    int32_t margin_left, margin_right, margin_top, margin_bottom;
    int16_t copies, range_include, paper_size, paper_source, orientation;
    int32_t collate;
    int32_t printing_into_dc;
    int32_t unused;
    int32_t prompt;
    int32_t no_dialogs;
};
#pragma pack(pop)
static_assert(sizeof(RF_RTE_COLUMN_INFO) == 16 && sizeof(RF_RTE_COMPUTE_INFO) == 20, "field descriptions");
static_assert(sizeof(RF_RTE_PRINT_INFO) == 62 && offsetof(RF_RTE_PRINT_INFO, copies) == 32 &&
                  offsetof(RF_RTE_PRINT_INFO, orientation) == 40 && offsetof(RF_RTE_PRINT_INFO, collate) == 42 &&
                  offsetof(RF_RTE_PRINT_INFO, prompt) == 54 && offsetof(RF_RTE_PRINT_INFO, no_dialogs) == 58,
              "print settings record");


/* The window's style, with the scroll bars the library's control shows. */
LONG rfRichTextWindowStyle(HWND window);
/* The input field of the name: computed fields first, then columns; null for none. */
RF_GOB* rfRichTextFindObject(RF_INSTANCE* grid, const char* name);

QW_EXTERN_C_BEGIN
long QWAPI rfrte_column(HWND window, RF_GOB* object, RF_RTE_COLUMN_INFO* info);
long QWAPI rfrte_compute(HWND window, RF_GOB* object, RF_RTE_COMPUTE_INFO* info);
RF_GOB* QWAPI rfrte_next_column(RF_GOB* object);
char* QWAPI rfrte_column_name(RF_GOB* list, long column);
long QWAPI rfrte_column_updateable(RF_GOB* list, long column);
long QWAPI rfrte_check_gobcol_update(RF_GOB* object);
long QWAPI rfrte_check_tblcol_compute(HWND window, long column);
char* QWAPI rfrte_get_initial_value(HWND window, long column);
/* The item of the 0-based primary row and column formatted with the compiled display format, as
 * a new text of text_limit bytes ("" for a blob column); the formatter's answer in *result. */
char* QWAPI rfrte_format_column(HWND window, const void* mask, long column, long row, long* result);
char* QWAPI rfrte_expr_compute(HWND window, RF_GOB* object, long row);
/* 1-based row; the conversion status, or 0 (host answered 1) or 1 (any other answer). */
long QWAPI rfrte_update_inputfield(HWND window, long row, long column, const char* text, RF_GOB* list, long notify,
                                   long new_row);
long QWAPI rfrte_insert_row(HWND window, long row);
long QWAPI rfrte_delete_row(HWND window, long row);
long QWAPI rfrte_retrieve_as_required(HWND window);
long QWAPI rfrte_retrieve_pending(HWND window);
long QWAPI rfrte_notify(HWND window, long code);
/* Index 0 to 5 of the notification words; any other index answers 0 and writes nothing. */
long QWAPI rfrte_set_notifyarg(HWND window, long index, long value);
long QWAPI rfrte_set_notifyarg_rfo(HWND window, long index, RF_GOB* list, long column);
/* Records the library's save area (the one before is kept for rfrte_terminate_save); its first
 * word becomes 1 when the grid dies during a later notification. Answers 0. */
long QWAPI rfrte_terminate_check(HWND window, int32_t* save_area);
long QWAPI rfrte_terminate_save(HWND window, int32_t* save_area);
long QWAPI rfrte_print_info(HWND window, RF_RTE_PRINT_INFO* info);
long QWAPI rfrte_print_info_set(HWND window, const RF_RTE_PRINT_INFO* info);
long QWAPI rfrte_print_info_set_margins(HWND window, long left, long right, long top, long bottom);
long QWAPI rfrte_print_preview_set(HWND window, long on);
long QWAPI rfrte_printingmore_off(HWND window);
long QWAPI rfrte_print_cleanup(HWND window);
/* units 2 (thousandths of an inch) for 1000, else 3 (thousandths of a centimetre). */
long QWAPI rfrte_set_units(HWND window, long measure);
QW_EXTERN_C_END

#endif
