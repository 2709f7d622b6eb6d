// Interface classes of remotely called classes: the script source of a class with the public
// instance variables, events and functions of the remote class and no implementation, written
// as a proxy source entry (".srx") into a library and compiled at once into the proxy entry
// (".xxy"). The proxy form (after a class whose "proxyname" names a proxy) connects through
// SetConnect; the plain form lists a class's own declarations over its direct ancestor.
// Relies on the types layer's field and prototype records, the value nodes' data and the display
// masks for numbers, the library files and the compile driver.
#include "diagnostics/build/interface_generation.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <windows.h>

#include "diagnostics/build/build_support.h"
#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "sessions/sessions.h"
#include "values/values.h"
#include "values/formats.h"

namespace qw::diagnostics {

namespace {

constexpr long kFail = static_cast<long>(0x80004005ul);
constexpr unsigned short kEventFlag = 0x100, kFunctionExcluded = 0x100 | 0x1000 | 0x2000;
constexpr int kMaskBlock = 512;
constexpr char kLine[] = "\r\n";

// The literal of a constant's value, by its type; "" when the type has none.
std::string value_literal(obthis* s, const OB_FIELD_INFO& f)
{
    OT_DATA_NODE node = {f.data, f.flags, f.type};
    const bool null = ot_node_is_null(&node);
    const unsigned style = ot_node_style(&node);
    const void* p = style == OT_STYLE_CONST   ? ot_get_node_data(s, &node, f.group_id)
                    : style == OT_STYLE_APART ? ot_node_ptr(&node)
                                              : static_cast<const void*>(&node.data);
    char text[128] = "";
    auto u16 = [&] { return p ? *static_cast<const unsigned short*>(p) : 0u; };
    auto u32 = [&] { return p ? *static_cast<const unsigned long*>(p) : 0ul; };
    switch (f.type) {
    case 1:
        snprintf(text, sizeof text, "%d", static_cast<short>(u16()));
        break;
    case 2:
        snprintf(text, sizeof text, "%ld", static_cast<long>(u32()));
        break;
    case 3:
    case 4: {
        double value = 0;
        if (!null && p)
            value = f.type == 3 ? static_cast<double>(*static_cast<const float*>(p))
                                : *static_cast<const double*>(p);
        char mask[kMaskBlock];
        if (shformatCmplNumericMask(mask, "[GENERAL]", kMaskBlock) <= 0 ||
            shformatDouble(text, sizeof text, mask, value, 0) < 0)
            snprintf(text, sizeof text, "0");
        break;
    }
    case 5:
        if (!null && p)
            ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(p));
        else
            snprintf(text, sizeof text, "0");
        break;
    case 6:
        return quoted(p && !null ? static_cast<const char*>(p) : "");
    case 7:
        return u16() ? "TRUE" : "FALSE";
    case 9:
        snprintf(text, sizeof text, "%u", u16());
        break;
    case 10:
        snprintf(text, sizeof text, "%lu", u32());
        break;
    case 12:
    case 13:
    case 14: {
        PSH_TIME t = {};
        if (p && !null)
            memcpy(&t, p, sizeof t);
        char date[48], time[64];
        snprintf(date, sizeof date, "Date(\"%d-%d-%d\")", t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day);
        snprintf(time, sizeof time, "Time(\"%d:%d:%d.%d\")", t.hour, t.minute, t.second, static_cast<int>(t.usec));
        if (f.type == 12)
            return date;
        if (f.type == 13)
            return time;
        return std::string("DateTime(") + date + "," + time + ")";
    }
    case 18: {
        const char c[2] = {static_cast<char>(u16() & 0xFF), 0};
        return quoted(c);
    }
    case 20: {
        const long long value = p && !null ? *static_cast<const long long*>(p) : 0;
        return std::to_string(value);
    }
    default:
        break;
    }
    return text;
}

std::string variable_line(obthis* s, OB_GROUP* group, const OB_FIELD_INFO& f)
{
    static const char* const kRead[] = {"", "PrivateRead ", "ProtectedRead ", "SystemRead "};
    static const char* const kWrite[] = {"", "PrivateWrite ", "ProtectedWrite ", "SystemWrite "};
    const bool constant = (f.field_flags & OB_FIELD_CONSTANT) != 0;
    std::string line = "   ";
    if (constant)
        line += "Constant ";
    line += kRead[f.read_access & 3];
    line += kWrite[f.write_access & 3];
    const char* type = ot_get_class_name(s, group, f.type);
    line += std::string(type ? type : "") + " " + (f.name ? f.name : "");
    if (f.array) {
        if (char* bounds = qw::types::arraydef_bounds_text(s, f.array, ~0ul)) {
            line += bounds;
            ob_free_memory(s, bounds);
        }
    }
    if (constant && f.type <= 0x3FFF)
        line += " = " + value_literal(s, f);
    return line + kLine;
}

std::string parameters(obthis* s, OB_GROUP* group, const OB_PROTO& p)
{
    const unsigned long count = p.flags & 0x7F;
    const OB_CONPOOL* pool = group->typedefs ? group->typedefs->arg_pool : nullptr;
    if (!count || !pool || p.args > pool->size || (pool->size - p.args) / sizeof(OB_PROTO_ARG) < count)
        return std::string();
    const auto* args = reinterpret_cast<const OB_PROTO_ARG*>(pool->data + p.args);
    std::string out;
    for (unsigned long i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        const unsigned mode = (args[i].flags >> 1) & 3;
        if (mode == 2) {
            out += "...";
            continue;
        }
        if (mode == 1)
            out += "Ref ";
        else if (mode == 3)
            out += "ReadOnly ";
        const char* type = ot_get_class_name(s, group, args[i].type);
        const char* name = args[i].name != 0xFFFF ? ob_conpool_text(group->typedefs->conpool, args[i].name) : "";
        out += std::string(type ? type : "") + " " + (name ? name : "");
        if (args[i].flags & 1) {
            // The definition lies in the typedef pool, where the argument names are.
            const OB_CONPOOL* names = group->typedefs->conpool;
            const bool held = names && args[i].array < names->size;
            if (char* bounds = qw::types::arraydef_bounds_text(s, held ? names->data + args[i].array : nullptr,
                                                               held ? names->size - args[i].array : 0)) {
                out += bounds;
                ob_free_memory(s, bounds);
            }
        }
    }
    return out;
}

std::string routine_line(obthis* s, OB_GROUP* group, const OB_PROTO& p, bool event)
{
    std::string line = "   ";
    if (event)
        line += p.ret_type ? "event type " : "event ";
    else
        line += p.ret_type ? "function " : "subroutine ";
    if (p.ret_type) {
        const char* type = ot_get_class_name(s, group, p.ret_type);
        line += std::string(type ? type : "") + " ";
    }
    const char* name = group->typedefs ? ob_conpool_text(group->typedefs->conpool, p.name) : nullptr;
    if (name && event && *name == '+')
        ++name;
    return line + (name ? name : "") + " (" + parameters(s, group, p) + ")" + kLine;
}

struct ClassAt {
    OB_GROUP* group = nullptr;
    unsigned short id = OB_NO_CLASS;
    OB_CLASS_ENTRY* entry = nullptr;
};

ClassAt resolve(obthis* s, unsigned long handle)
{
    ClassAt c;
    const unsigned short gid = static_cast<unsigned short>(handle & 0xFFFF);
    c.group = ob_get_group(s, gid);
    if (!c.group)
        c.group = ob_group_data_srch(s, gid);
    c.id = static_cast<unsigned short>(handle >> 16);
    if (!c.group || ob_class_indirect(s, &c.group, &c.id) != 1)
        return ClassAt();
    c.entry = ob_get_class_entry(s, &c.group, &c.id);
    return c;
}

// The vtable rows of the class beyond the ancestor's (the system ancestor for the proxy form).
void routine_lines(obthis* s, const ClassAt& c, unsigned first_row, std::string* events, std::string* functions)
{
    const unsigned rows = c.entry->record && c.entry->vtable ? c.entry->record->vtable_rows : 0;
    for (unsigned v = first_row; v < rows; ++v) {
        const OB_VTABLE_ROW& row = c.entry->vtable[v];
        if (row.group_id == 0xFFFF || row.proto == 0xFFFF || row.group_id == s->system_group_id)
            continue;
        OB_GROUP* g = ob_get_group(s, row.group_id);
        unsigned short id = row.class_id;
        OB_CLASS_ENTRY* e = g ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->protos || !e->record || row.proto >= e->record->protos)
            continue;
        const OB_PROTO& p = e->protos[row.proto];
        if (p.flags & kEventFlag)
            *events += routine_line(s, g, p, true);
        else if (!(p.flags & kFunctionExcluded))
            *functions += routine_line(s, g, p, false);
    }
}

unsigned ancestor_rows(obthis* s, const ClassAt& c, bool system_ancestor)
{
    ClassAt up = c;
    unsigned short super = c.entry->record ? c.entry->record->super : OB_NO_CLASS;
    while (super != OB_NO_CLASS) {
        up.id = super;
        if (ob_class_indirect(s, &up.group, &up.id) != 1 || !(up.entry = ob_get_class_entry(s, &up.group, &up.id)))
            return 0;
        if (!system_ancestor || up.group == s->system_group)
            return up.entry->record ? up.entry->record->vtable_rows : 0;
        super = up.entry->record ? up.entry->record->super : OB_NO_CLASS;
    }
    return 0;
}

std::string variable_lines(obthis* s, const ClassAt& c, bool proxy_form)
{
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s, c.group, c.id, &count, &status, 0);
    std::string out;
    for (unsigned long i = 0; fields && i < count; ++i) {
        const OB_FIELD_INFO& f = fields[i];
        if (f.access != 0)
            continue;
        if (proxy_form ? (f.field_flags & OB_FIELD_SYSTEM) != 0
                       : (f.group_id != c.group->id || f.class_id != c.id))
            continue;
        out += variable_line(s, c.group, f);
    }
    if (fields)
        ob_free_memory(s, fields);
    return out;
}

const char* ancestor_name(obthis* s, const ClassAt& c)
{
    ClassAt up = c;
    up.id = c.entry->record ? c.entry->record->super : OB_NO_CLASS;
    if (up.id == OB_NO_CLASS || ob_class_indirect(s, &up.group, &up.id) != 1)
        return "NonVisualObject";
    const char* name = ob_type_slot_name(s, up.group, up.id);
    return name ? name : "NonVisualObject";
}

}  // namespace

std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
        case '\b':
            out += "~b";
            break;
        case '\t':
            out += "~t";
            break;
        case '\n':
            out += "~n";
            break;
        case '\v':
            out += "~v";
            break;
        case '\f':
            out += "~f";
            break;
        case '\r':
            out += "~r";
            break;
        case '"':
            out += "~\"";
            break;
        case '~':
            out += "~~";
            break;
        default:
            out += *p;
            break;
        }
    }
    return out + "\"";
}

std::string proxy_form_text(obthis* s, unsigned long handle, const char* interface_name, const char* proxy_name)
{
    const ClassAt c = resolve(s, handle);
    if (!c.entry)
        return std::string();
    const char* own = ob_type_slot_name(s, c.group, c.id);
    const std::string proxy = proxy_name && *proxy_name ? proxy_name : (own ? own : "");
    std::string events, functions;
    routine_lines(s, c, ancestor_rows(s, c, true), &events, &functions);
    std::string text = kLine;
    text += std::string("global type ") + interface_name + " from NonVisualObject" + kLine;
    text += "   private string ProxyName = " + quoted(proxy.c_str()) + kLine;
    text += std::string("public:") + kLine + "// public instance variables" + kLine;
    text += variable_lines(s, c, true);
    text += std::string("// events") + kLine + events + "end type" + kLine + kLine;
    text += std::string("forward prototypes") + kLine + "public:" + kLine +
            "   function long SetConnect (connection theConnection)" + kLine + kLine +
            "   // public scripts from " + proxy + kLine + functions + "end prototypes" + kLine + kLine;
    text += std::string("public function long SetConnect (connection theConnection)") + kLine +
            "   return theConnection.CreateInstanceFromProxy(this)" + kLine + "end function" + kLine;
    return text;
}

namespace {
thread_local int g_interface_compiles = 0;
}  // namespace

bool interface_compile_under_way() { return g_interface_compiles != 0; }

std::string plain_form_text(obthis* s, unsigned long handle)
{
    const ClassAt c = resolve(s, handle);
    if (!c.entry)
        return std::string();
    const char* own = ob_type_slot_name(s, c.group, c.id);
    const std::string name = own ? own : "";
    std::string events, functions;
    routine_lines(s, c, ancestor_rows(s, c, false), &events, &functions);
    std::string text = kLine;
    text += "global type " + name + " from " + ancestor_name(s, c) + kLine;
    text += std::string("public:") + kLine + "// public instance variables" + kLine + variable_lines(s, c, false);
    text += std::string("// events") + kLine + events + "end type" + kLine + kLine;
    text += std::string("forward prototypes") + kLine + "public:" + kLine + "   // public scripts from " + name +
            kLine + functions + "end prototypes" + kLine + kLine;
    return text;
}

namespace {

long store_and_compile(obthis* s, const std::string& text, const char* interface_name, const char* library,
                       const char* comment)
{
    if (text.empty())
        return kFail;
    LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library, LMI_MODE_WRITE, 0);
    if (!lib)
        return kFail;
    const std::string source = std::string(interface_name) + ".srx";
    bool ok = LMI_OpenEntry(lib, source.c_str(), LMI_MODE_WRITE, comment) == LMI_OK;
    if (ok) {
        const long size = static_cast<long>(text.size() + 1);
        ok = LMI_WriteEntry(lib, text.c_str(), size) == size;
        ok = LMI_CloseEntry(lib) == LMI_OK && ok;
    }
    LMI_CloseLibrary(lib);
    if (!ok)
        return kFail;
    const std::string proxy = std::string(interface_name) + ".xxy";
    ++g_interface_compiles;
    const long compiled = ob_compile_lib_entry(s, library, proxy.c_str(), 1);
    --g_interface_compiles;
    return compiled == 1 ? 0 : kFail;
}

// Operation n of a component object's table.
template <class Fn>
Fn operation(void* object, unsigned n)
{
    return reinterpret_cast<Fn>((*static_cast<void* const* const*>(object))[n]);
}
void release(void* object)
{
    if (object)
        operation<unsigned long(__stdcall*)(void*)>(object, 2)(object);
}

// The name a class object gives: its first own operation answers a string object, whose first
// own operation answers the text. "" when either gives nothing.
std::string class_object_name(void* object)
{
    if (!object || !*static_cast<void**>(object))
        return std::string();
    void* string = nullptr;
    if (operation<long(__stdcall*)(void*, void**)>(object, 3)(object, &string) != 0 || !string)
        return std::string();
    const char* text = nullptr;
    const long r = operation<long(__stdcall*)(void*, const char**)>(string, 3)(string, &text);
    std::string name = r == 0 && text ? text : "";
    release(string);
    return name;
}

bool file_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Makes the library ready for the interfaces of the named classes: 1, or 0.
bool prepare_library(qwstg_context* storage, const char* library, const char* comment, bool recreate,
                     const std::vector<std::string>& names)
{
    if (recreate || !file_exists(library)) {
        // Only a file that opens as a library is deleted.
        if (recreate && file_exists(library) && LMI_DeleteLibrary(storage, library) != 0)
            return false;
        return LMI_CreateLibrary(storage, library, comment) == 0;
    }
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, library, LMI_MODE_WRITE, 0);
    if (!lib)
        return false;
    for (const std::string& name : names) {
        LMI_DeleteEntry(lib, (name + ".xxy").c_str());
        LMI_DeleteEntry(lib, (name + ".srx").c_str());
    }
    LMI_CloseLibrary(lib);
    return true;
}

// The session's library list with the library in front; the list as it was in `saved`.
bool put_library_first(obthis* s, const char* library, std::vector<std::string>* saved)
{
    unsigned long count = 0;
    char** list = ob_get_liblist(s, &count);
    for (unsigned long i = 0; list && i < count; ++i)
        saved->push_back(list[i]);
    if (list)
        qwstg_fee(s->storage, list);
    std::vector<const char*> names{library};
    for (const std::string& n : *saved)
        names.push_back(n.c_str());
    return ob_set_liblist(s, names.data(), static_cast<unsigned long>(names.size())) == 1;
}

void restore_library_list(obthis* s, const std::vector<std::string>& saved)
{
    std::vector<const char*> names;
    for (const std::string& n : saved)
        names.push_back(n.c_str());
    ob_set_liblist(s, names.empty() ? nullptr : names.data(), static_cast<unsigned long>(names.size()));
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_create_interface_class(obthis* s, unsigned long handle, const char* interface_name,
                                     const char* library, const char* comment, const char* proxy_name)
{
    if (!s || !interface_name || !*interface_name || !library)
        return kFail;
    try {
        return store_and_compile(s, proxy_form_text(s, handle, interface_name, proxy_name), interface_name,
                                 library, comment);
    } catch (...) {
        return kFail;
    }
}

long QWAPI ob_create_interface_in_library(void** class_objects, long count, const char* library,
                                          const char* comment, long recreate)
{
    if (count < 0 || (count && !class_objects) || !library || !*library)
        return kFail;
    try {
        if (count == 0) {
            // No class, so no session to lend its storage: the library is still prepared as
            // asked (made, made anew, or checked to open as a library), and stays empty.
            qwstg_context* storage = qwstg_begin(0);
            if (!storage)
                return kFail;
            const bool ready = prepare_library(storage, library, comment, recreate != 0, {});
            qwstg_end(storage);
            return ready ? 0 : kFail;
        }
        obthis* s = ob_definition_session(class_objects[0]);
        if (!s)
            return kFail;
        std::vector<std::string> names;
        for (long i = 0; i < count; ++i)
            names.push_back(class_object_name(class_objects[i]));
        std::vector<std::string> present;
        for (const std::string& n : names)
            if (!n.empty())
                present.push_back(n);
        if (!prepare_library(s->storage, library, comment, recreate != 0, present))
            return kFail;
        std::vector<std::string> saved;
        if (!put_library_first(s, library, &saved)) {
            restore_library_list(s, saved);
            return kFail;
        }
        long result = 0;
        for (const std::string& name : names) {
            if (name.empty())
                continue;  // an object that gives no name is skipped
            unsigned short group = 0;
            const unsigned long handle = ob_global_reference(s, name.c_str(), &group);
            result = store_and_compile(s, plain_form_text(s, handle), name.c_str(), library, nullptr);
        }
        restore_library_list(s, saved);
        return result;
    } catch (...) {
        return kFail;
    }
}

}  // extern "C"
