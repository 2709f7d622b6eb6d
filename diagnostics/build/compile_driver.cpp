// The compile driver of the development tools: a library entry's script source is read, cut into
// its blocks and handed to the compiler library, which declares the new group's classes,
// routines and p-code through the object manager; the group is then saved into the library.
// After a non-visual class that names a proxy, or a proxy entry, the proxy's interface class is
// generated. Beside it, the rules by which a class's companion entries (source, application
// properties, binary data, properties) go along when a class is copied, moved or deleted.
// Relies on the library files, the group layer, the source block scanner, the compiler library
// (bound by name) and the interface class generation.
#include <string.h>

#include <string>

#include "diagnostics/build/build_support.h"
#include "diagnostics/build/messages.h"
#include "diagnostics/build/interface_generation.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"

namespace qw::diagnostics {

namespace {

constexpr int kTraceOpen = 21;
constexpr int kTraceBlocks = 56;
constexpr unsigned long kFormatWithStamp = 0x000300C1ul;
constexpr long kMessageEntryUnreadable = 718;
constexpr long kMessageSourceUnscannable = 719;
constexpr long kMessageNoGroup = 627;
constexpr unsigned long kIoStatSource = 999;
constexpr char kProxyVariable[] = "proxyname";

enum { kPassTypes = 0, kPassScripts = 1, kPassEntry = 2 };

using CompilerErrorFn = void(QWAPI*)(void* context, long number, const char* name);
using CurrentFn = void*(QWAPI*)();
using FreeErrorsFn = void(QWAPI*)(void* context);
using BlockCompileFn = long(QWAPI*)(void* context, unsigned short group_id, char** texts, long* kinds, long count,
                                    long pass);

template <class Fn>
Fn compiler_entry(const char* name)
{
    if (HMODULE library = os_open_companion(LMI_COMPILER_LIBRARY))
        return reinterpret_cast<Fn>(os_get_funcptr(name, library));
    return nullptr;
}

OB_GROUP* QWAPI group_of(obthis* s, unsigned short id)
{
    OB_GROUP* g = ob_get_group(s, id);
    return g ? g : ob_group_data_srch(s, id);
}

// A class name as a compiled class uses it: a class of the group or of the library list, else a
// class of the system type group.
unsigned long QWAPI class_for_compiler(obthis* s, unsigned short group_id, const char* name)
{
    const unsigned long handle = ob_class_reference(s, group_id, name);
    if ((handle >> 16) != OB_NO_CLASS || !s->system_group || !name)
        return handle;
    std::string lower = name;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    const unsigned short id = ob_type_reference(s, s->system_group, lower.c_str());
    return id == OB_NO_CLASS ? handle : (static_cast<unsigned long>(id) << 16) | s->system_group_id;
}

// A string instance variable whose initial text lives in the group's constant pool.
unsigned short QWAPI text_field_for_compiler(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                             const char* value)
{
    if (!s || !group || !name || !value)
        return OB_NO_INDEX;
    const unsigned short index = ob_type_field_decl(s, group, class_id, name, 6, OT_FLAG_BUILT, nullptr);
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = index != OB_NO_INDEX ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->fields.lookup || index >= e->fields.lookup->used)
        return OB_NO_INDEX;
    const unsigned long text = ob_set_const(s, g, value, 0, 1, static_cast<unsigned long>(strlen(value) + 1));
    if (text == OB_CONPOOL_REFUSED)
        return OB_NO_INDEX;
    OB_LOOKUP_ENTRY& f = e->fields.lookup->entries[index];
    f.data = text;
    f.flags = static_cast<unsigned short>(OB_ENTRY_DECLARED | OT_FLAG_BUILT | OT_STYLE_FLAGS(OT_STYLE_CONST));
    return index;
}

// The object manager as the compiler library declares through it.
const CM_OBJECT_MANAGER kObjectManager = {
    group_of,        class_for_compiler, ob_type_declare, ob_add_glbsym_class, ob_build_instance_image,
    ob_store_source, qwstg_alc,          text_field_for_compiler};

// The session's compiler context, made by the compiler library on the session's first compile.
void* session_context(obthis* s)
{
    if (!s->compiler_context)
        if (auto make = compiler_entry<CM_NEW_SESSION_CONTEXT_FN>("cm_new_session_context"))
            s->compiler_context = make(s, &kObjectManager);
    return s->compiler_context;
}

void report(CompilerErrorFn error, void* context, long number, const char* name)
{
    if (error && context)
        error(context, number, name);
}

bool read_whole_source(obthis* s, const char* library, const std::string& source, CompilerErrorFn error,
                       std::string* text, unsigned long* length)
{
    void* current = nullptr;
    if (CurrentFn curr = compiler_entry<CurrentFn>("cm_get_curr_this"))
        current = curr();
    long r = ob_open_lib_for_read(s, library);
    if (r != OB_IO_OK) {
        report(error, current, kMessageEntryUnreadable, library);
        build_trace(s, kTraceOpen, "Error %d opening lib %s for source entry %s\n", static_cast<int>(r), library,
                    source.c_str());
        return false;
    }
    char name[LMI_NAME_FIELD] = {};
    LMI_ENTRY_INFO info;
    r = source.size() < sizeof name ? 0 : LMI_ERR_BAD_NAME;
    if (r == 0) {
        strcpy(name, source.c_str());
        r = LMI_EntryInformation(s->open_library, name, &info);
    }
    if (r != 0) {
        ob_close_lib(s);
        report(error, current, kMessageEntryUnreadable, source.c_str());
        build_trace(s, kTraceOpen, "Error %d accessing info on source entry %s\n", static_cast<int>(r),
                    source.c_str());
        return false;
    }
    r = ob_open_entry_for_read(s, source.c_str());
    if (r != OB_IO_OK) {
        ob_close_lib(s);
        report(error, s->compiler_context, kMessageEntryUnreadable, source.c_str());
        build_trace(s, 0, "Error %d opening source entry %s\n", static_cast<int>(r), source.c_str());
        return false;
    }
    *length = info.length;
    text->assign(reinterpret_cast<const char*>(s->read_buffer),
                 s->read_len < info.length ? s->read_len : info.length);
    if (s->trace && sh_dbg_query(s->trace, 29))
        ob_io_stat_count(s, kIoStatSource, info.length);
    ob_close_entry(s);
    ob_close_lib(s);
    return true;
}

// The initial text of the class's "proxyname" variable, "" when it has none.
std::string proxy_variable(obthis* s, OB_GROUP* group, const std::string& class_name)
{
    const unsigned short class_id = ob_type_reference(s, group, class_name.c_str());
    if (class_id == OB_NO_CLASS)
        return std::string();
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s, group, class_id, &count, &status, 0);
    std::string value;
    for (unsigned long i = 0; fields && i < count; ++i) {
        if (!fields[i].name || _stricmp(fields[i].name, kProxyVariable) != 0 || fields[i].type != 6)
            continue;
        OT_DATA_NODE node = {fields[i].data, fields[i].flags, fields[i].type};
        if (!(node.flags & 1))
            if (const char* text = static_cast<const char*>(ot_get_node_data(s, &node, fields[i].group_id)))
                value = text;
    }
    if (fields)
        ob_free_memory(s, fields);
    return value;
}

// The proxy rules after a successful save: a non-visual class whose "proxyname" names a proxy
// gets that interface class; a proxy entry regenerates its own.
void apply_proxy_rules(obthis* s, unsigned short group_id, const char* library)
{
    OB_GROUP* group = ob_get_group(s, group_id);
    OB_GROUP_ENTRY* table_entry = group ? ob_group_entry(s, group_id) : nullptr;
    const char* group_name = table_entry ? table_entry->entry_name : nullptr;
    if (!group || !group_name || interface_compile_under_way())
        return;
    const std::string entry = group_name;
    const std::string class_name = class_name_of(entry.c_str());
    const unsigned long handle = ob_class_reference(s, group_id, class_name.c_str());
    const std::string proxy = proxy_variable(s, group, class_name);
    if (proxy.empty())
        return;
    if (kind_letter(entry.c_str()) == 'x')
        ob_create_interface_class(s, handle, class_name.c_str(), library, nullptr, proxy.c_str());
    else if (kind_letter(entry.c_str()) == 'u')
        ob_create_interface_class(s, handle, proxy.c_str(), library, nullptr, nullptr);
}

long compile_entry(obthis* s, const char* library, const char* entry, long pass, long save_source)
{
    const char* lib_ext = strrchr(library, '.');
    if (kind_letter(entry) == 'u' && lib_ext && strlen(lib_ext) >= 4 &&
        tolower(static_cast<unsigned char>(lib_ext[3])) == 'd')
        return 1;  // a user object of a compiled library
    CompilerErrorFn error = compiler_entry<CompilerErrorFn>("_cm_compiler_error");
    BlockCompileFn block_compile = compiler_entry<BlockCompileFn>("cm_src_block_compile");
    void* context = session_context(s);

    unsigned long stamp = 0;
    long header_error = 0;
    if (OB_GROUP_HEADER_INFO* header = ob_read_group_header(s, library, entry, &header_error)) {
        if (header->version >= kFormatWithStamp)
            stamp = header->modified;
        ob_free_memory(s, header);
    }
    char* source_name = ob_get_source_entry_name(s, entry);
    if (!source_name)
        return 0;
    const std::string source = source_name;
    ob_free_memory(s, source_name);

    std::string text;
    unsigned long length = 0;
    if (!read_whole_source(s, library, source, error, &text, &length))
        return 0;
    OB_GROUP* group = ob_new_group(s, library, entry, OB_LOCK_NONE, pass == kPassTypes ? 2 : 3);
    if (!group) {
        report(error, context, kMessageNoGroup, entry);
        build_trace(s, 0, "Internal Overflow\n");
        return 0;
    }
    const unsigned short group_id = group->id;
    if (stamp)
        group->modified = stamp;
    text.resize(strnlen(text.c_str(), text.size()));
    CM_SRC_BLOCK* blocks = nullptr;
    long count = 0;
    char** texts = ob_scan_source_blocks(s, text.c_str(), static_cast<unsigned long>(text.size()), &blocks, &count,
                                         group->pool);
    build_trace(s, kTraceBlocks, "Found %d source blocks for %s.\n", static_cast<int>(count), entry);
    if (!texts) {
        const std::string class_name = class_name_of(source.c_str());
        report(error, context, kMessageSourceUnscannable, class_name.c_str());
        build_trace(s, 0, "Error %d scanning source\n", 0);
        ob_remove_group(s, group);
        ob_clear_unlocked_groups(s);
        return 0;
    }
    long* kinds = static_cast<long*>(qwstg_alc(s->storage, (count ? count : 1) * sizeof(long), nullptr));
    for (long i = 0; kinds && i < count; ++i)
        kinds[i] = blocks[i].kind;
    const long compiled = block_compile && kinds ? block_compile(context, group_id, texts, kinds, count, pass) : 0;
    qwstg_fee(s->storage, kinds);
    qwstg_fee(s->storage, blocks);
    qwstg_fee(s->storage, texts);

    long result = 0;
    if (compiled == 1) {
        // The source entry is written back as it was read, blank lines between blocks included.
        if (save_source)
            if (OB_GROUP* made = ob_get_group(s, group_id))
                ob_store_group_main_source(s, made, text.c_str());
        result = ob_save_group_to_library(s, library, group_id, save_source, nullptr) == OB_IO_OK ? 1 : 0;
        apply_proxy_rules(s, group_id, library);
    } else if (OB_GROUP* made = ob_get_group(s, group_id)) {
        ob_remove_group(s, made);
    }
    ob_clear_unlocked_groups(s);
    return result;
}

// The companion entries of a class entry, named after its class.
struct Companions {
    std::string source, properties, binary, property;
    char kind = 0;
};
Companions companions_of(obthis* s, const char* entry)
{
    Companions c;
    char* source = ob_get_source_entry_name(s, entry);
    c.source = source ? source : "";
    ob_free_memory(s, source);
    c.kind = c.source.size() >= 3 ? static_cast<char>(tolower(static_cast<unsigned char>(c.source.back()))) : 0;
    const std::string name = class_name_of(entry);
    c.properties = name + ".pra";
    c.binary = name + ".bin";
    c.property = name + ".prp";
    return c;
}

long transfer(obthis* s, const char* entry, const char* from, const char* to, bool move)
{
    LMI_LIBRARY* source = LMI_OpenLibrary(s->storage, from, move ? LMI_MODE_WRITE : LMI_MODE_READ, 0);
    LMI_LIBRARY* target = source ? LMI_OpenLibrary(s->storage, to, LMI_MODE_WRITE, 0) : nullptr;
    auto one = [&](const std::string& name) {
        return move ? LMI_MoveEntry(s->storage, name.c_str(), name.c_str(), source, target)
                    : LMI_CopyEntry(s->storage, name.c_str(), name.c_str(), source, target);
    };
    long result = 0;
    if (target && one(entry) == LMI_OK) {
        const Companions c = companions_of(s, entry);
        long r = one(c.source);
        if (r == LMI_OK) {
            if (c.kind == 'a') {
                one(c.properties);
            } else if (c.kind == 'u' || c.kind == 'w') {
                r = one(c.binary);
                if (r == LMI_ERR_NO_ENTRY)  // its absence is no failure
                    r = LMI_OK;
            }
        }
        if (r == LMI_OK || move)
            one(c.property);
        result = r == LMI_OK ? 1 : 0;
    }
    if (target)
        LMI_CloseLibrary(target);
    if (source)
        LMI_CloseLibrary(source);
    return result;
}

}  // namespace

}  // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

long QWAPI ob_compile_lib_entry(obthis* s, const char* library, const char* entry, long save_source)
{
    if (!s || !library || !entry)
        return 0;
    try {
        return compile_entry(s, library, entry, kPassEntry, save_source);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_compile_lib_typedefs(obthis* s, const char* library, const char* entry)
{
    if (!s || !library || !entry)
        return 0;
    try {
        return compile_entry(s, library, entry, kPassTypes, 0);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_compile_lib_scripts(obthis* s, const char* library, const char* entry)
{
    if (!s || !library || !entry)
        return 0;
    try {
        return compile_entry(s, library, entry, kPassScripts, 1);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_compile_lib_entry_3_pass(obthis* s, const char* library, const char* entry)
{
    FreeErrorsFn free_errors = compiler_entry<FreeErrorsFn>("cm_free_error_list");
    for (int i = 0; i < 2; ++i)
        if (ob_compile_lib_typedefs(s, library, entry) != 1 && free_errors && s && s->compiler_context)
            free_errors(s->compiler_context);
    return ob_compile_lib_entry(s, library, entry, 1);
}

long QWAPI ob_load_appl_group(obthis* s)
{
    if (!s || !s->default_appl_library || !s->default_appl_entry)
        return 0;
    return ob_loader_find_group(s, s->default_appl_library, s->default_appl_entry, OB_LOCK_NONE, 0) ? 1 : 0;
}

long QWAPI ob_copy_class_entries(obthis* s, const char* entry, const char* from, const char* to)
{
    return s && entry && from && to ? transfer(s, entry, from, to, false) : 0;
}

long QWAPI ob_move_class_entries(obthis* s, const char* entry, const char* from, const char* to)
{
    return s && entry && from && to ? transfer(s, entry, from, to, true) : 0;
}

long QWAPI ob_delete_class_entries(obthis* s, const char* library, const char* entry)
{
    if (!s || !library || !entry || ob_open_lib_for_write(s, library) != OB_IO_OK)
        return 0;
    long result = ob_lib_entry_delete(s, entry);
    if (result == 1) {
        const Companions c = companions_of(s, entry);
        result = ob_lib_entry_delete(s, c.source.c_str());
        if (result == 1) {
            if (c.kind == 'a')
                ob_lib_entry_delete(s, c.properties.c_str());
            else if (c.kind == 'u' || c.kind == 'w')
                ob_lib_entry_delete(s, c.binary.c_str());
        }
        ob_lib_entry_delete(s, c.property.c_str());
        ob_close_lib(s);
        return result;
    }
    ob_close_lib(s);
    return result;
}

}  // extern "C"
