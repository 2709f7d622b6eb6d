// The generator's second back end: from the description's machine-code modules
// (qwlib::native_modules) it writes the routine tables of sysclasses/ as C++ (rows, class entries,
// VTABLE_INFO, stub rows, placeholders, body instances, descriptors), the list of placeholders,
// and the rich-text library stand-in's entry list and .def.
#ifndef QW_OBJECTS_GROUPS_TYPEGEN_NATIVE_TABLES_H
#define QW_OBJECTS_GROUPS_TYPEGEN_NATIVE_TABLES_H

#include <string>

namespace qw::typegen {

// The tables, reading the runtime's .def for the functions it exports; false with a message on
// stderr when a rule breaks or a file cannot be written.
bool write_native_tables(const std::string& def, const std::string& source, const std::string& placeholders);
// The stand-in's X-macro list QW_RTC_ENTRY(name) and its .def.
bool write_rtc_standin(const std::string& list, const std::string& def);

}  // namespace qw::typegen

#endif
