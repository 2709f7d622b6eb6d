/* What the control built-ins share inside builtins/controls: the control the built-in is called
 * on (its object and control record), the arguments read in order with one null flag for all,
 * item texts read whole, and the by-reference argument they write back through.
 *
 * Relies on the built-in frame of builtins/values, the interpreter's argument interface and the
 * window layer's records. */
#ifndef QW_BUILTINS_CONTROLS_CONTROL_CALL_H
#define QW_BUILTINS_CONTROLS_CONTROL_CALL_H

#include <windows.h>

#include <string>

#include "builtins/values/builtins.h"
#include "interpreter/interpreter.h"
#include "windows/windowlayer.h"

namespace qw::builtins::controls {

/* The object of the call and its control record (null when the object has no window). */
struct Control {
    explicit Control(obthis* s);
    obthis* s;
    OB_RTINST* object;
    CTLDATA* record;

    HWND hwnd() const { return record ? record->hwnd : nullptr; }
    DWORD style() const { return record && record->hwnd ? static_cast<DWORD>(GetWindowLongA(record->hwnd, GWL_STYLE)) : 0; }
    unsigned short class_code() const { return record ? static_cast<unsigned short>(record->class_code & 0xFFFF) : 0; }
    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const
    {
        return record && record->hwnd ? SendMessageA(record->hwnd, message, wparam, lparam) : 0;
    }
    /* A word of the record's kind data, and the address of one of its second kind data. */
    long word(unsigned k) const
    {
        return record && record->class_data ? static_cast<const long*>(record->class_data)[k] : 0;
    }
    long* runtime_word(unsigned k) const
    {
        return record && record->runtime_data ? static_cast<long*>(record->runtime_data) + k : nullptr;
    }
};

/* The arguments, read in order; null() is true once any of them was null. */
class Args {
public:
    explicit Args(obthis* s) : s_(s) {}
    long int_();
    long long_();
    unsigned long ulong_();
    bool bool_() { return int_() != 0; }
    /* A copy of a string argument ("" when null). */
    std::string text();
    OB_RTINST* object();
    bool null() const { return null_; }

private:
    obthis* s_;
    bool null_ = false;
};

/* The whole text of an item of a list box or drop-down list (the length message, then the text
 * message into a buffer of that size): a new result text, "" when the index names no item; null
 * when the storage is exhausted. */
char* item_text(obthis* s, HWND window, UINT length_message, UINT text_message, WPARAM index);

}  // namespace qw::builtins::controls

#endif
