// The edit-mask context: the compiled mask (positions for string, date and time kinds, the compiled
// display mask for formatting), the text the control shows with its caret, the spin settings, and
// the operations on them that the window class and the windowless entries share. Nothing here
// touches a window; the window class applies the text and the caret these operations leave.
// Relies on: values/formats.h (mask compilers and formatters), the values core, the [intl]
// settings and the product INI of the foundation.
#ifndef QW_VALUES_EDITMASK_CONTEXT_H
#define QW_VALUES_EDITMASK_CONTEXT_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "values/editmask.h"

namespace qw::editmask {

// What a position of a positional mask takes.
enum class Slot : uint8_t { Literal, Digit, AlphaNum, Any, Upper, Lower, AmPm };

// Which date or time field a digit position belongs to.
enum class Field : uint8_t { None, Day, Month, Year2, Year4, Hour, Hour12, Minute, Second, Fraction, Marker };

struct Position {
    Slot slot = Slot::Literal;
    Field field = Field::None;
    char literal = ' ';
};

constexpr uint32_t kMagic = 0x4D455751;  // "QWEM"
constexpr char kBlank = ' ';

// An entry of the code table: the text the control shows and the value it stands for.
struct CodeEntry {
    std::string display, data;
};

}  // namespace qw::editmask

class ThemeSpin;

struct EMC {
    uint32_t magic = qw::editmask::kMagic;
    qwstg_context* storage = nullptr;
    qwstg_subpool* pool = nullptr;
    bool own_storage = false;
    unsigned long align = 0;
    unsigned long options = 0;
    int kind = 0;                                  // 0: no mask
    std::string mask;
    std::vector<uint8_t> display;                  // compiled display mask (fixed-width for dates)
    std::vector<qw::editmask::Position> positions; // empty: free-form text
    int fraction_places = 0;                       // number masks
    std::string decimal = ".", thousand = ",";     // the [intl] separators of the last compile
    std::string text;                              // what the control shows
    int caret = 0;
    // spin
    int spin_increment = 1;
    std::string spin_range;
    std::vector<qw::editmask::CodeEntry> codes;    // the code table, in order
    int entry = -1;                                // the entry shown, -1 for none
    int kept_entry = -1;                           // the entry shown before the user typed
    bool typed = false;                            // the user changed the text since it was set
    COLORREF spin_colour = CLR_INVALID;
    HWND window = nullptr;
    HWND spin = nullptr;
    int spin_held = 0;                             // the button held down: 1 up, -1 down, 0 none
    bool spin_over = false;                        // the pointer is over the held button
    ThemeSpin* spin_theme = nullptr;               // the spin parts of the visual style, once drawn themed
    bool applying = false;                         // the control's own WM_SETTEXT is under way
    char pending_lead = 0;                         // a WM_CHAR lead byte waiting for its trail
};

namespace qw::editmask {

// Validity of a target handle: a live context, or a "QWEDIT90" window's context.
EMC* context_of(void* target);
EMC* window_context(HWND window);
void remember(EMC* emc);
void forget(EMC* emc);

// A new context from a creation record (null record: an empty one); null on a bad record.
EMC* create_context(const QWE_CREATE_RECORD* record);
void destroy_context(EMC* emc);

// Compiles mask for kind; false leaves the context as it was.
bool set_mask(EMC& emc, const char* mask, int kind);
bool is_positional(const EMC& emc);
// The first position that takes a character (0 for free-form text).
int first_free(const EMC& emc);
bool is_full(const EMC& emc);
bool is_empty(const EMC& emc);

// Typing: each answers false when refused (nothing changed). start..end is the selection.
bool type_char(EMC& emc, int start, int end, char ch);
// A double-byte character (lead and trail byte of the ANSI code page) typed whole.
bool type_pair(EMC& emc, int start, int end, char lead, char trail);
bool backspace(EMC& emc, int start, int end);
bool delete_chars(EMC& emc, int start, int end);
// Pastes through the typing rules; answers the characters taken.
int paste(EMC& emc, int start, int end, const char* text);

// Values.
bool set_text_value(EMC& emc, const char* text);
bool set_value(EMC& emc, const void* value);
void clear_value(EMC& emc);
// The value as a storage block (see QWE_FmtGetData); null for null.
void* get_value(EMC& emc);
// Formats value (as set_value takes it) through the mask into out; false without a mask.
bool format_value(EMC& emc, const void* value, std::string& out, long* colour);
// Number kinds: formats the typed text through the mask (on leaving the control).
void reformat(EMC& emc);
// On leaving the control with a code table in use: a typed display or data text becomes its
// entry; any other typed text is refused (false) and the entry shown before comes back.
bool settle_entry(EMC& emc);
bool uses_code_table(const EMC& emc);
// What the program reads and keeps as the control's text: with a code table, the data text of the
// entry shown or typed; else the text shown.
std::string data_text(const EMC& emc);

// Spin: steps the value up (+1) or down (-1).
bool spin_step(EMC& emc, int direction);
bool set_spin(EMC& emc, int increment, const char* range, const char* code_table, unsigned long options);

// Re-reads the [intl] settings and compiles the mask again, keeping the value.
void relocalize(EMC& emc);

bool bounded(const char* text, size_t limit);

// The window class (window.cpp): shows the context's text and caret in its window, if it has one.
void show(EMC& emc);
bool register_classes(HINSTANCE module);
void unregister_classes(HINSTANCE module);
bool create_spin(HWND window, EMC& emc);
void destroy_spin(HWND window, EMC& emc);
void set_format_rect(HWND window, EMC& emc);
// The spin buttons drawn into rect: the visual style's spin parts when one is in effect, else the
// scroll arrows; the held button pressed. emc may be null (nothing held, no theme kept).
void paint_spin(EMC* emc, HDC dc, const RECT& rect);
void reopen_spin_theme(EMC& emc);
void drop_spin_theme(EMC& emc);

}  // namespace qw::editmask

#endif
