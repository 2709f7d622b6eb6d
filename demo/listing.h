// Small writers of p-code listings for the demo's scripts, as the compiler would emit them for
// the few statement forms the demo uses: global variables through their global references, dot
// notation on fields, calls of object routines and of system functions, and texts of any content
// (SQL, syntax) as hex constants. Each answers listing lines ending in a newline.
#ifndef QW_DEMO_LISTING_H
#define QW_DEMO_LISTING_H

#include <string>

#include "tests/support/qwlib/assembler.h"
#include "tests/support/qwlib/system_types.h"

namespace qw::demo {

inline std::string op(const std::string& mnemonic) { return " " + mnemonic + "\n"; }
inline std::string op(const std::string& mnemonic, long operand)
{
    return " " + mnemonic + " " + std::to_string(operand) + "\n";
}

// Pushes a text constant.
inline std::string push_text(const std::string& text) { return " SM_PUSH_CONST_STRING " + qwlib::hex_text(text) + "\n"; }
inline std::string push_long(long v) { return " SM_PUSH_CONST_LONG " + std::to_string(v) + "L\n"; }
inline std::string push_int(int v) { return " SM_PUSH_CONST_INT " + std::to_string(v) + "\n"; }

// Pushes the global variable behind global reference `ref` (its value, or as an lvalue).
inline std::string global(unsigned ref) { return op("SM_PUSH_LOCAL_GLOBREF", ref); }
inline std::string global_lv(unsigned ref) { return op("SM_PUSH_LOCAL_GLOBREF_LV", ref); }
inline std::string global_rp(unsigned ref) { return op("SM_PUSH_LOCAL_GLOBREF_RP", ref); }

// On the object pushed before: pushes its field (value) or the field as an lvalue.
inline std::string field(const std::string& name, unsigned index)
{
    return " SM_PUSH_CONST_LONG field(" + name + " " + std::to_string(index) + ")\n SM_DOT 0\n";
}
inline std::string field_lv(const std::string& name, unsigned index, unsigned mode)
{
    return " SM_PUSH_CONST_LONG field(" + name + " " + std::to_string(index) + ")\n SM_DOT_LV " +
           std::to_string(mode) + "\n";
}

// <global>.<field> = <value pushed by `value`>, for a text field.
inline std::string assign_global_text(unsigned ref, const std::string& name, unsigned index, const std::string& value)
{
    return global(ref) + field_lv(name, index, 1) + value + op("SM_ASSIGN_STRING", 2);
}
// this.<field> = "<text>"
inline std::string assign_this_text(const std::string& name, unsigned index, const std::string& text)
{
    return op("SM_PUSH_THIS") + field_lv(name, index, 1) + push_text(text) + op("SM_ASSIGN_STRING", 2);
}
// <global> = create <class>
inline std::string create_global(unsigned ref, const std::string& cls)
{
    return global_lv(ref) + push_text(cls) + " SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
}
// this.<array field>[item] = create <class>, the item counted from 0 as p-code indexes are.
inline std::string add_created(const std::string& name, unsigned index, unsigned item, const std::string& cls)
{
    return op("SM_PUSH_THIS") + field(name, index) + " SM_PUSH_CONST_ULONG " + std::to_string(item) +
           " 0\n SM_INDEX_LV\n" + push_text(cls) + " SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
}
// this.<field> = create <class>
inline std::string assign_created(const std::string& name, unsigned index, const std::string& cls)
{
    return op("SM_PUSH_THIS") + field_lv(name, index, 1) + push_text(cls) + " SM_CREATE_USING 0\n SM_ASSIGN_OBINST 2\n";
}

// A routine of the object pushed before its `count` arguments, by its vtable row; the result
// stays on the stack.
inline std::string call_routine(unsigned row, const std::string& name, unsigned count,
                                const std::string& mnemonic = "SM_DOTFUNCCALL")
{
    return " " + mnemonic + " call(" + std::to_string(row) + " c000 " + name + ") " + std::to_string(count) +
           " 0\n SM_POP_N_TIMES " + std::to_string(count + 1) + "\n";
}
// The same for a routine with a double result.
inline std::string call_double_routine(unsigned row, const std::string& name, unsigned count)
{
    return call_routine(row, name, count, "SM_DOTFUNCCALL_DOUBLE");
}
// A system function by its row; the result stays on the stack.
inline std::string call_system(int row, int count) { return qwlib::system_call(row, count); }

}  // namespace qw::demo

#endif
