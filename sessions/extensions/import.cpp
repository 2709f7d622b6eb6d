// The import of extension libraries into a class library (ob_save_dll_to_qwd): each library's
// description text is parsed and every described class, and every global function, becomes a
// group of the target library whose routines are native (kind 6) and name the extension's file.
// The import runs a session of its own in the saving mode and reports on the standard output.
//
// Relies on the description parser, the class manager's declaration interface (types, prototypes,
// routines, the instance image), the group loader and the library files, and on the window
// layer's system event table through this folder's window rows.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mbstring.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "sessions/extensions/description.h"
#include "sessions/extensions/ext_records.h"
#include "sessions/extensions/foreign_guard.h"
#include "sessions/extensions/window_rows.h"

namespace qw::ext {
namespace {

// The class's own global variable starts as a null object of the class.
constexpr unsigned short kClassVariableFlags = OT_FLAGS_NULL_APART;
constexpr char kStorageName[] = "Devenv SysInit";
constexpr char kNotFound[] = "File: %s was not found.\n";
// This format and the next take the same two arguments in the same order, extension file and then
// target library, because a single printf call picks one of them by the outcome.
constexpr char kSucceeded[] = "Adding file: %s into QWD:%s ... Succeeded!\n";
constexpr char kFailed[] = "Adding file: %s into QWD:%s ... Failed!\n";
constexpr char kCannotLoad[] = "Can not load Dll: %s!\n";
constexpr char kNoEntry[] = "Can not get function(QWX_GetDescription) entry point.\n";
constexpr char kNoParent[] = "Can not find parent class:%s\n";
constexpr char kNoFunctionObject[] = "Can not resolve parent class: function_object\n";
constexpr char kUndeclared[] = "Undeclared type: %s \n";
// Printed for each C++ exception that leaves the parse or the build. An undeclared type therefore
// gives two lines, its own and this one, before the line that reports the file as failed.
constexpr char kThrown[] = "An exception throwed during parsing descriptions or building groups. \n";
constexpr char kCannotCreate[] = "Can not create library: %s, press OK to exit";
constexpr char kErrorCaption[] = "Error";
constexpr char kFunctionAncestor[] = "function_object";

constexpr unsigned short kVoid = 0;
constexpr unsigned short kLong = 2;
constexpr unsigned short kInt = 1;
// Fills the whole five-bit qualifier field of a prototype argument's flags (31 is 0x1F), so a
// larger value would lose its upper bits there.
constexpr unsigned short kDecimalQualifier = 31;
// Marks an argument without a name, or one that is no array, where an offset into the constant
// pool would otherwise stand.
constexpr unsigned long kNoPoolItem = 0xFFFF;
constexpr unsigned short kGroupKindMask = 0x0014;  // bits 2 and 4 of the group flags
// Set after the bits of kGroupKindMask are cleared, with the other flags kept: 0x0016 becomes
// 0x0002 and then 0x000A.
constexpr unsigned short kGroupKindNative = 0x0008;

// An argument as described, before and after its type is resolved. From the description it arrives
// with a type word and the code 0xFFFF, which means "not resolved yet". From the system event
// table it arrives with a code and no type word.
struct Argument {
    std::string name, type;
    unsigned short code = 0xFFFF;
    int mode = DESC_BY_VALUE;
    bool array = false;
    // Two dimensions, 1 to 3 and 0 to 4, are held as 1, 3, 0, 4, so the number of dimensions is
    // half the size.
    std::vector<long> bounds;  // {lower, upper} per dimension; empty for an unbounded array
};

// The description fills in the words, and resolve_routine later fills in the codes. An event_id of
// 0xFFFF means that the routine is bound to no system event, which is why setEventToken refuses
// that number as an id.
struct Routine {
    std::string name;
    bool event = false;
    int kind = DESC_FUNCTION;
    std::string return_type;
    unsigned short return_code = 0xFFFF;
    unsigned short event_id = 0xFFFF;
    std::vector<Argument> arguments;
};

// The routines are held by pointer because their addresses are handed to the parser as handles.
// Growing the vector moves the pointers but not the routines, so a handle stays valid while
// arguments are still being added.
struct ClassDescription {
    std::string name, ancestor, entry;
    bool visual = false;
    std::vector<std::unique_ptr<Routine>> routines;
};

// Compares without regard to case. On a double-byte system the multibyte comparison is needed,
// since the second byte of a character can have the value of an ASCII letter and must not be
// folded as one.
bool names_equal(const char* a, const char* b)
{
    return IsDBCS() ? _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0
                    : _stricmp(a, b) == 0;
}

// A mode outside 1 to 3 becomes by value. The kept modes fit the two bits that a prototype
// argument's flags have for them.
int keep_mode(int mode) { return mode == 1 || mode == 2 || mode == 3 ? mode : DESC_BY_VALUE; }

// A failure of the build that ends the library's import (an undeclared type).
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ObMtppImporter: one extension library into the target library.
class Importer final : public DescriptionSink {
public:
    // The session is borrowed and must outlive the importer. The target should be the same path
    // that the session's library list was given, since groups are registered and looked up under
    // it.
    Importer(obthis* s, std::string file, std::string target) : s_(s), file_(std::move(file)), target_(std::move(target))
    {
    }

    // Returns 0 when everything the library describes was built and written, else E_FAIL. C++
    // exceptions end here, so a library that fails does not keep the caller from going on to the
    // next one.
    long import()
    {
        HMODULE module = LoadLibraryA(file_.c_str());
        if (!module) {
            std::printf(kCannotLoad, file_.c_str());
            return E_FAIL;
        }
        long result = E_FAIL;
        // The catch lies inside the load and unload pair, so FreeLibrary is reached whether the
        // build returns or throws.
        try {
            result = describe_and_build(module);
        } catch (...) {
            std::printf("%s", kThrown);
            result = E_FAIL;
        }
        FreeLibrary(module);
        return result;
    }

    // The returned pointer is the handle that comes back as cls in declareRoutine. Repeated blocks
    // of global functions share the first block's record, so their functions gather in one list
    // and are built together. Other classes get a new record at each call.
    void* declareClass(const char* name, const char* ancestor) override
    {
        // Both names must match: an ordinary class that shares just one of them is still declared
        // as a class of its own.
        const bool pseudo = names_equal(name, kGlobalFunctionClass) && names_equal(ancestor, kGlobalFunctionSuper);
        if (pseudo)
            for (auto& c : classes_)
                if (c->name == name)
                    return c.get();
        auto c = std::make_unique<ClassDescription>();
        c->name = name;
        c->ancestor = ancestor;
        // The entry name in the target library: a class n_calc is stored as n_calc.udo.
        c->entry = c->name + ".udo";
        // Looks at the direct ancestor's name alone. A class derived from another class that
        // itself descends from userobject does not count as visual and gets no starting size.
        c->visual = names_equal(ancestor, "userobject");
        classes_.push_back(std::move(c));
        return classes_.back().get();
    }

    // Returns null for a null class and for an event whose name the class already has, compared
    // without case. Functions are not compared, so overloads with the same name are all kept.
    void* declareRoutine(void* cls, const char* name, int kind, const char* return_type) override
    {
        auto* c = static_cast<ClassDescription*>(cls);
        if (!c)
            return nullptr;
        if (kind == DESC_EVENT)
            for (auto& r : c->routines)
                if (r->event && names_equal(r->name.c_str(), name))
                    return nullptr;
        auto r = std::make_unique<Routine>();
        r->name = name;
        r->kind = kind;
        r->event = kind == DESC_EVENT;
        // A subroutine gets the word "void", so it resolves through the same path as a function's
        // type. The return_type passed in is not read for it.
        r->return_type = kind == DESC_SUBROUTINE ? "void" : return_type;
        c->routines.push_back(std::move(r));
        return c->routines.back().get();
    }

    int addArgument(void* routine, const char* name, const char* type, int mode) override
    {
        static_cast<Routine*>(routine)->arguments.push_back({name, type, 0xFFFF, keep_mode(mode), false, {}});
        return 1;
    }

    // An array with empty bounds is what array_definition later writes as a definition without
    // dimensions.
    int addUnboundedArrayArgument(void* routine, const char* name, const char* type, int mode) override
    {
        static_cast<Routine*>(routine)->arguments.push_back({name, type, 0xFFFF, keep_mode(mode), true, {}});
        return 1;
    }

    int addBoundedArrayArgument(void* routine, const char* name, const char* type, int dimensions, const long* bounds,
                                int mode) override
    {
        Argument a{name, type, 0xFFFF, keep_mode(mode), true, {}};
        // Each dimension takes two numbers, so two dimensions copy four. The copy frees the record
        // from the caller's bounds buffer.
        a.bounds.assign(bounds, bounds + 2 * dimensions);
        static_cast<Routine*>(routine)->arguments.push_back(std::move(a));
        return 1;
    }

    // Answers 0 and leaves the routine unbound when there is no search function, the name is
    // unknown or the id does not fit. The value 0xFFFF is shut out because it stands for "no
    // system event".
    int setEventToken(void* routine, const char* event_name) override
    {
        const auto search = ext_window_rows().sys_event_search;
        const long id = search ? search(event_name) : -1;
        if (id < 0 || id > 0xFFFE)
            return 0;
        static_cast<Routine*>(routine)->event_id = static_cast<unsigned short>(id);
        return 1;
    }

private:
    // Works in two passes: the whole text is parsed into classes_ first, through the callbacks
    // above, and only then are groups built. A text that fails to parse therefore leaves the
    // target library untouched by this extension.
    long describe_and_build(HMODULE module)
    {
        auto describe = reinterpret_cast<QWX_GetDescription_fn>(
            reinterpret_cast<void*>(GetProcAddress(module, QWX_ENTRY_GET_DESCRIPTION)));
        if (!describe) {
            std::printf("%s", kNoEntry);
            return E_FAIL;
        }
        std::string error;
        // The exception is caught in import, which reports the general failure line and returns
        // E_FAIL.
        if (!description_parser_ready(&error))
            throw std::runtime_error(error);
        // Lives outside the lambda because a structured exception abandons the lambda's frame; the
        // guard asks that results be stored elsewhere. Null covers an extension that returns no
        // text.
        const char* text = nullptr;
        auto call = [&] { text = describe(); };
        if (guarded(call) != 0 || !text)
            return E_FAIL;
        // The text is the library's: parse a copy while it is loaded.
        const std::string copy = text;
        if (!parse_description(copy.c_str(), *this, nullptr))
            return E_FAIL;
        // Classes are built in the order of the text and the first failure ends the loop. Classes
        // already written by then stay in the target library.
        for (auto& c : classes_) {
            const bool built = c->name == kGlobalFunctionClass ? build_functions(*c) : build_class(*c);
            if (!built)
                return E_FAIL;
        }
        return 0;
    }

    // ---- types
    // The type code of a type word: a simple type, else a class the group refers to.
    unsigned short resolve_type(OB_GROUP* group, const std::string& word)
    {
        // A negative answer means the word is no simple type. It is then looked up as a class,
        // whose id is the upper half of the returned handle: 0x40030001 gives 0x4003.
        const int simple = description_type_code(word.c_str());
        if (simple >= 0)
            return static_cast<unsigned short>(simple);
        unsigned long status = 0;
        const unsigned long handle = ob_get_local_class(s_, group, word.c_str(), 0, &status);
        const unsigned short id = static_cast<unsigned short>(handle >> 16);
        // Throws instead of returning a code, so that no caller can carry on with an unresolved
        // type. On the way out in_group releases the group under construction, and import turns
        // the exception into a failure.
        if (status != 0 || id == kNoClass) {
            std::printf(kUndeclared, word.c_str());
            throw BuildError("Undeclared type");
        }
        return id;
    }

    // Codes from 0x4000 up are class ids and lower ones are simple types. kNoClass has to be
    // excluded by name, as it would otherwise pass for an id.
    bool is_class_type(unsigned short code) const { return code >= 0x4000 && code != kNoClass; }

    // The class entry's flags word of a class type, resolved.
    unsigned short class_flags(OB_GROUP* group, unsigned short code)
    {
        // The lookup takes group and id by address, so it works on copies and the caller's own
        // pair cannot change.
        OB_GROUP* g = group;
        unsigned short id = code;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s_, &g, &id);
        return e && e->slot ? e->slot->flags : 0;
    }

    bool is_enum(OB_GROUP* group, unsigned short code) { return ob_is_type_enum(s_, group, code) != 0; }

    // Gives 31 for type code 5, 0 for other simple types, and 1 or 2 for classes according to
    // their flags. The mask 0x000E is tested first and wins: flags of 0x0104 give 1, not 2.
    unsigned short qualifier(OB_GROUP* group, unsigned short code)
    {
        if (code == 5)
            return kDecimalQualifier;
        if (!is_class_type(code))
            return 0;
        const unsigned short flags = class_flags(group, code);
        if (flags & 0x000E)
            return 1;
        return (flags & 0x0100) ? 2 : 0;
    }

    // Storage style code of a local declared for an argument.
    unsigned short style_code(OB_GROUP* group, unsigned short code)
    {
        // The result lands in bits 10 and up of a local's flags in declare_local. Enumerations
        // share style 1 with the codes of the first case, while other class types fall to 3.
        switch (code) {
        case 1: case 7: case 8: case 9: case 18:
            return 1;
        case 2: case 10: case 11: case 19:
            return 7;
        case 3:
            return 2;
        case 4: case 5: case 6: case 12: case 13: case 14: case 20:
            return 3;
        case 15: case 16:
            return 4;
        default:
            return is_class_type(code) && is_enum(group, code) ? 1 : 3;
        }
    }

    // Builds the bytes for both the prototype's pool item and the routine's local, so the two
    // agree. Without bounds the header's first value is 0 and no pairs follow; with two dimensions
    // it is kArraydefBounded combined with 2.
    static std::vector<unsigned char> array_definition(const Argument& a)
    {
        const auto dims = static_cast<uint32_t>(a.bounds.size() / 2);
        std::vector<unsigned char> d(qw::types::arraydef_size_for(dims));
        qw::types::arraydef_write_header(
            d.data(), static_cast<unsigned short>(dims ? qw::types::kArraydefBounded | dims : 0), 0);
        // Pairs are numbered from 1 but bounds from 0: pair 2 is read from bounds[2] and
        // bounds[3].
        for (uint32_t n = 1; n <= dims; ++n)
            qw::types::arraydef_write_pair(d.data(), n, a.bounds[2 * n - 2], a.bounds[2 * n - 1]);
        return d;
    }

    // ---- prototypes and routines of a class
    // For an event bound to a system event: its declared return type and arguments.
    void take_event_declaration(Routine& r)
    {
        // Without an event id or a lookup function the routine stays as the description gave it.
        const auto lookup = ext_window_rows().lookup_event_decl;
        if (r.event_id == 0xFFFF || !lookup)
            return;
        long count = 0, by_reference = 0;
        unsigned short type = kLong;
        const char* name = nullptr;
        // Index -1 asks for the event as a whole, its argument count and return type. The indexes
        // from 0 up in the loop below ask for one argument each.
        lookup(r.event_id, &count, &type, &by_reference, &name, -1);
        r.return_code = type;
        // At most 64 arguments are taken. They are appended with their codes already set, so
        // resolve_routine does not look for a type word.
        for (long i = 0; i < count && i < 64; ++i) {
            unsigned short arg_type = 0;
            long ref = 0;
            const char* arg_name = nullptr;
            lookup(r.event_id, &count, &arg_type, &ref, &arg_name, i);
            Argument a;
            a.name = arg_name ? arg_name : "";
            a.code = arg_type;
            a.mode = ref ? DESC_BY_REFERENCE : DESC_BY_VALUE;
            r.arguments.push_back(std::move(a));
        }
    }

    // For a bound event the table decides the return type and the described word is not looked at.
    // Otherwise the word must resolve or the import ends. The loop then resolves just the
    // arguments that still have the code 0xFFFF.
    void resolve_routine(OB_GROUP* group, Routine& r)
    {
        if (r.event_id != 0xFFFF && ext_window_rows().lookup_event_decl)
            take_event_declaration(r);
        else
            r.return_code = resolve_type(group, r.return_type);
        for (Argument& a : r.arguments)
            if (a.code == 0xFFFF)
                a.code = resolve_type(group, a.type);
    }

    // Turns the arguments into prototype form, keeping their order. It needs resolve_routine to
    // have run, because codes and qualifiers are read here.
    std::vector<OB_PROTO_ARG> proto_arguments(OB_GROUP* group, const Routine& r)
    {
        OB_TYPEDEF* t = group->typedefs;
        std::vector<OB_PROTO_ARG> out;
        for (const Argument& a : r.arguments) {
            OB_PROTO_ARG p = {};
            std::string lower = a.name;
            // The cast matters: tolower is undefined for negative values, which a plain char gives
            // for bytes above 127.
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // The stored length counts the terminating zero, hence size plus one.
            p.name = lower.empty() ? kNoPoolItem
                                   : ob_add_const_data(s_, t->conpool, lower.c_str(), OB_MAP_STRING, 1,
                                                       static_cast<unsigned long>(lower.size() + 1));
            p.array = kNoPoolItem;
            if (a.array) {
                const std::vector<unsigned char> def = array_definition(a);
                p.array = ob_add_const_data(s_, t->conpool, def.data(), OB_MAP_ARRAY_DEF, 1,
                                            static_cast<unsigned long>(def.size()));
            }
            p.type = a.code;
            // Bit 0 says array, bits 1 and 2 hold the mode, and bits 3 to 7 the qualifier. An
            // array with mode 2 and qualifier 31 gives 1 + 4 + 248 = 253.
            p.flags = static_cast<unsigned short>((a.array ? 1 : 0) | ((a.mode & 3) << 1) |
                                                  ((qualifier(group, a.code) & 0x1F) << 3));
            out.push_back(p);
        }
        return out;
    }

    // Declares the routine's prototype into the workspace and its routine into the class. Every
    // native prototype is local: its slot answers it, not an ancestor's declaration of the name.
    bool declare_routine(OB_GROUP* group, unsigned short class_id, Routine& r, bool named_event)
    {
        // Must come first: the return code, the argument list and their count are all read from
        // the resolved routine.
        resolve_routine(group, r);
        const std::vector<OB_PROTO_ARG> args = proto_arguments(group, r);
        // In a class an event is declared with a leading plus sign, so create becomes +create,
        // which keeps it apart from a function of the same name.
        const std::string name = (named_event && r.event ? "+" : "") + r.name;
        unsigned long status = 0;
        const unsigned short proto = ob_type_proto_decl(
            s_, group, class_id, name.c_str(), r.event, r.return_code, 0xFFFF, args.empty() ? nullptr : args.data(),
            static_cast<unsigned long>(args.size()), OB_IMPL_NATIVE_EXT, nullptr, nullptr, 0, 0, 0, 0,
            1, r.event_id, 0, nullptr, 0, &status);
        if (proto == 0xFFFF)
            return false;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s_, &g, &id);
        if (!e)
            return false;
        // Filled in by the declaration below, then used to tie the prototype to its routine.
        unsigned short routine_id = 0xFFFF;
        unsigned long declared = 0;
        const unsigned short module = ob_rout_declare(s_, group, e, name.c_str(), nullptr, r.event, 0, proto, proto,
                                                      &routine_id, group->pool, 0, &declared);
        if (module == 0xFFFF)
            return true;  // the routine stays without an entry; the prototype serves the calls
        // The prototype was declared before the routine existed, so its module and routine ids are
        // entered afterwards.
        ob_update_proto_mod_id(s_, proto, module);
        ob_update_proto_rout_id(s_, proto, routine_id);
        // Between opening and closing, the arguments are declared as locals in their order. If the
        // routine cannot be opened, the prototype still stands and the result is true.
        if (ob_open_routine(s_, group, e, module)) {
            for (size_t i = 0; i < r.arguments.size(); ++i)
                declare_local(group, r.arguments[i]);
            ob_close_routine(s_);
        }
        return true;
    }

    void declare_local(OB_GROUP* group, const Argument& a)
    {
        // An unnamed argument gets no local, though it keeps its place in the prototype.
        if (a.name.empty())
            return;
        const unsigned short pass = a.mode == DESC_BY_REFERENCE ? 0x0080 : a.mode == DESC_READ_ONLY ? 0x00C0 : 0;
        // The style sits above the passing bits. Type code 2 passed by reference has style 7,
        // which gives 0x1C00 + 0x0080 = 0x1C80.
        const unsigned short flags = static_cast<unsigned short>((style_code(group, a.code) << 10) | pass);
        unsigned long status = 0;
        if (a.array) {
            const std::vector<unsigned char> def = array_definition(a);
            ob_local_array_declare(s_, a.name.c_str(), a.code, flags, def.data(), &status);
        } else {
            ob_local_var_declare(s_, a.name.c_str(), a.code, flags, &status);
        }
    }

    // Every native prototype names the extension's file in the typedef pool.
    bool name_library(OB_GROUP* group, unsigned short class_id)
    {
        // Called after ob_type_process_protos, because it walks the prototypes that the class
        // entry holds by then.
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s_, &g, &id);
        if (!e || !e->record)
            return false;
        const unsigned long offset = ob_add_const_data(s_, group->typedefs->conpool, file_.c_str(), OB_MAP_STRING, 1,
                                                       static_cast<unsigned long>(file_.size() + 1));
        if (offset == OB_CONPOOL_REFUSED)
            return false;
        // The file name goes into the pool once and the native prototypes share its offset.
        // Prototypes of another kind are left alone.
        for (unsigned i = 0; e->protos && i < e->record->protos; ++i)
            if (ob_proto_kind(e->protos[i]) == OB_IMPL_NATIVE_EXT)
                e->protos[i].library = offset;
        return true;
    }

    // ---- groups
    OB_GROUP* new_group(const std::string& name, const std::string& entry)
    {
        // A group that cannot be registered is deleted here as a bare structure. Once registered,
        // it is the caller's to give back through release. Null tells the caller that there is
        // nothing to release.
        OB_GROUP* group = ob_create_group_structure(s_, name.c_str());
        GroupLoader* loader = group ? ob_session_loader(s_) : nullptr;
        if (!loader || loader->registerGroup(s_, group, target_.c_str(), entry.c_str(), OB_LOCK_NONE, OB_LOAD_FULL, 0,
                                             OB_NO_GROUP) != 0) {
            if (group)
                ob_del_group_structure(s_, group);
            return nullptr;
        }
        return group;
    }

    void set_header(OB_GROUP* group)
    {
        const unsigned long now = static_cast<unsigned long>(std::time(nullptr));
        group->modified = now;
        group->built = now;
        group->flags = static_cast<unsigned short>((group->flags & ~kGroupKindMask) | kGroupKindNative);
    }

    bool write(OB_GROUP* group)
    {
        if (ob_save_group_to_library(s_, target_.c_str(), group->id, 0, "") != 0)
            return false;
        // Dropped only after a successful save, as the cached lists may have been read before this
        // entry was stored.
        ob_free_liblist_caches(s_);
        return true;
    }

    void release(OB_GROUP* group)
    {
        ob_remove_group(s_, group);
    }

    // Runs a build step with the group current; an exception (an undeclared type) releases the
    // group before it travels on to the import.
    template <class Step>
    bool in_group(OB_GROUP* group, Step step)
    {
        // The group is taken off as the current one before it can be released, on both ways out. A
        // step that returns false leaves the release to the caller; after an exception it is
        // already done here, so the caller must not release again.
        ob_push_current_group(s_, group);
        bool ok = false;
        try {
            ok = step();
        } catch (...) {
            ob_pop_current_group(s_, 1);
            ob_proto_workspace_clear(s_);
            release(group);
            throw;
        }
        ob_pop_current_group(s_, 1);
        ob_proto_workspace_clear(s_);
        return ok;
    }

    bool build_class(ClassDescription& c)
    {
        OB_GROUP* group = new_group(c.name, c.entry);
        if (!group)
            return false;
        const bool ok = in_group(group, [&] { return build_class_in(c, group); });
        // Covers a failed build and a failed save alike. On success the group stays registered in
        // the session.
        if (!ok || !write(group)) {
            release(group);
            return false;
        }
        return true;
    }

    bool build_class_in(ClassDescription& c, OB_GROUP* group)
    {
        unsigned long status = 0;
        const unsigned long ancestor = ob_get_local_class(s_, group, c.ancestor.c_str(), 0, &status);
        const unsigned short super = static_cast<unsigned short>(ancestor >> 16);
        const bool found = status == 0 && super != kNoClass;
        if (!found)
            std::printf(kNoParent, c.ancestor.c_str());
        // A missing ancestor does not stop the declaration, which then uses kNoClass; the test
        // below ends the build. That test needs found as well as status, since this call
        // overwrites the status of the ancestor search.
        const unsigned short class_id =
            ob_type_declare_class(s_, group, c.name.c_str(), 2, OB_SLOT_CLASS, found ? super : kNoClass, kNoClass, 0,
                                  &status);
        if (!found || class_id == kNoClass || status != 0)
            return false;
        // The last argument is the class handle, with the class id in the upper half and the group
        // id in the lower.
        ob_add_glbsym_class(s_, group, c.name.c_str(), OB_GLBSYM_DECLARATION, 0, group->id, 0,
                            (static_cast<unsigned long>(class_id) << 16) | group->id);
        // The global variable of the class's name, of the class's type.
        unsigned long var_status = 0;
        const unsigned short var =
            ob_local_var_declare(s_, c.name.c_str(), class_id, kClassVariableFlags, &var_status);
        // The session took its own copy of the group's (then empty) shared variables when the group
        // was registered, and that copy is what the group's writer stores: the variable goes into
        // it as well, at the same index.
        if (var != 0xFFFF) {
            // The entry is trusted to belong to this group only if its slot points back to it;
            // otherwise no copy is touched.
            OB_GROUP_ENTRY* entry = ob_group_entry(s_, group->id);
            OB_SYMBLOCK* copy = entry && entry->slot && entry->slot->group == group ? entry->shared_symbols : nullptr;
            unsigned long copy_status = 0;
            // The comparison with group->shared_symbols avoids declaring the variable twice in one
            // block. A different index would make the stored variable disagree with the one the
            // group's code refers to, so the build fails.
            if (copy && copy != group->shared_symbols &&
                ob_var_declare(s_, copy, c.name.c_str(), kClassVariableFlags, 0, class_id, &copy_status) != var)
                return false;
        }
        if (var != 0xFFFF)
            ob_add_glbsym_var(s_, group, c.name.c_str(), OB_GLBSYM_DECLARATION, 0, group->id, class_id, var);
        if (ob_build_instance_image(s_, group, class_id) != 0)
            return false;
        if (c.visual) {
            set_initial_int(group, class_id, "width", 400);
            set_initial_int(group, class_id, "height", 200);
        }
        // A class that does not describe these two events gets them as native events without
        // arguments, returning void. The search ignores case, so a described Create is not
        // doubled.
        for (const char* event : {"create", "destroy"}) {
            bool declared = false;
            for (auto& r : c.routines)
                declared = declared || (r->event && names_equal(r->name.c_str(), event));
            if (!declared) {
                auto r = std::make_unique<Routine>();
                r->name = event;
                r->event = true;
                r->kind = DESC_EVENT;
                r->return_type = "void";
                c.routines.push_back(std::move(r));
            }
        }
        // Prototypes are gathered in a workspace of the session, so leftovers must be gone before
        // this class adds its own.
        ob_proto_workspace_clear(s_);
        for (auto& r : c.routines)
            if (!declare_routine(group, class_id, *r, true))
                return false;
        // The order counts: processing moves the declared prototypes to the class, and
        // name_library then finds them there.
        if (!ob_type_process_protos(s_, group, class_id) || !name_library(group, class_id))
            return false;
        // Confirms that the group answers under the target library and entry name before it is
        // marked as finished.
        if (!ob_loader_find_group(s_, target_.c_str(), c.entry.c_str(), OB_LOCK_NONE, 0))
            return false;
        set_header(group);
        return true;
    }

    // A visual class's inherited size field starts at its own value.
    void set_initial_int(OB_GROUP* group, unsigned short class_id, const char* field, long value)
    {
        OB_GROUP* g = group;
        unsigned short id = class_id;
        unsigned short type = 0, flags = 0;
        const unsigned short slot = ob_type_field_ref(s_, &g, &id, field, 0, 0, &type, &flags);
        // A field that is missing or is not of type int is left as inherited, and this is no
        // failure.
        if (slot == 0xFFFF || type != kInt)
            return;
        const unsigned long handle = (static_cast<unsigned long>(class_id) << 16) | group->id;
        if (OT_DATA_NODE* node = ob_get_field_init_value(s_, group, handle, slot)) {
            // The value is kept to 16 bits, the width of an int here; 400 is stored as 0x0190. The
            // null flag has to go too, or the field would still count as null.
            node->data = static_cast<unsigned long>(value) & 0xFFFF;
            node->flags = static_cast<unsigned short>(node->flags & ~OT_FLAG_NULL);
        }
    }

    // One group per global function, written only when all were built.
    bool build_functions(ClassDescription& c)
    {
        // Collects the finished groups so that writing starts after the last one is built. A
        // failure while building leaves the loop with ok false.
        std::vector<OB_GROUP*> built;
        bool ok = true;
        for (auto& r : c.routines) {
            OB_GROUP* group = new_group(r->name, r->name + ".fun");
            if (!group) {
                ok = false;
                break;
            }
            const bool done = in_group(group, [&] { return build_function_in(*r, group); });
            if (!done) {
                release(group);
                ok = false;
                break;
            }
            built.push_back(group);
        }
        // Once ok is false nothing more is written, because the first test skips write. With three
        // functions and a failing second write, the first stays in the library and the last two
        // are released.
        for (OB_GROUP* group : built)
            if (!ok || !write(group)) {
                release(group);
                ok = false;
            }
        return ok;
    }

    // A global function is stored as a class of the function's own name, derived from
    // function_object, with the function as its one routine.
    bool build_function_in(Routine& r, OB_GROUP* group)
    {
        unsigned long status = 0;
        const unsigned long ancestor = ob_get_local_class(s_, group, kFunctionAncestor, 0, &status);
        const unsigned short super = static_cast<unsigned short>(ancestor >> 16);
        if (status != 0 || super == kNoClass) {
            std::printf("%s", kNoFunctionObject);
            return false;
        }
        const unsigned short class_id =
            ob_type_declare_class(s_, group, r.name.c_str(), 2, OB_SLOT_CLASS, super, kNoClass, 0, &status);
        if (class_id == kNoClass || status != 0)
            return false;
        ob_add_glbsym_class(s_, group, r.name.c_str(), OB_GLBSYM_DECLARATION, 0, group->id, 0,
                            (static_cast<unsigned long>(class_id) << 16) | group->id);
        if (ob_build_instance_image(s_, group, class_id) != 0)
            return false;
        ob_proto_workspace_clear(s_);
        // Set to false so that the routine is declared as a function whatever its described kind.
        r.event = false;
        if (!declare_routine(group, class_id, r, false) || !ob_type_process_protos(s_, group, class_id) ||
            !name_library(group, class_id))
            return false;
        ob_add_glbsym_func(s_, group, r.name.c_str(), OB_GLBSYM_DECLARATION, 0, group->id, class_id, 0);
        set_header(group);
        return true;
    }

    obthis* s_;
    // The path as formed from the search pattern. It is what LoadLibraryA gets and what the native
    // prototypes name.
    std::string file_;
    std::string target_;
    // Owns the records whose addresses the parser holds as handles, so nothing may be removed
    // while parsing runs.
    std::vector<std::unique_ptr<ClassDescription>> classes_;
};

std::string absolute(const char* path)
{
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    // GetFullPathNameA answers 0 on failure and the needed size when the buffer is too small. In
    // both cases the path is returned as it was given.
    return n && n < sizeof full ? std::string(full) : std::string(path);
}

// The directory part of a pattern (up to its last backslash), empty when it has none.
std::string directory_of(const std::string& pattern)
{
    const auto* text = reinterpret_cast<const unsigned char*>(pattern.c_str());
    // The multibyte search is needed because the second byte of a double-byte character can equal
    // a backslash. For ext\*.dll the result is ext, and for *.dll it is empty.
    const unsigned char* last = _mbsrchr(text, '\\');
    return last ? pattern.substr(0, static_cast<size_t>(last - text)) : std::string();
}

// The runtime library whose system type group the import declares against: the runtime library
// by its name when that file carries the group (a program linked with the runtime itself finds
// only itself by that name), else the runtime library's file in the current folder. Named in the
// session before its library list is set, so that the list's runtime entry holds that group.
bool choose_runtime_library(obthis* s)
{
    // LMI_FindEntry answers 0 when the entry is found, so the default name needs no change here.
    if (LMI_FindEntry(s->storage, OB_TYPEDEF_ENTRY, OB_RUNTIME_LIBRARY) == 0)
        return true;
    const std::string file = absolute(OB_RUNTIME_LIBRARY);
    if (LMI_FindEntry(s->storage, OB_TYPEDEF_ENTRY, file.c_str()) != 0)
        return false;
    // Allocated from the session's pool, so the name does not depend on the local string.
    s->runtime_library = qwstg_strdup(s->storage, file.c_str(), s->session_pool);
    return s->runtime_library != nullptr;
}

// Returns 1 if at least one extension was imported, even when others failed, and 0 otherwise. The
// element argv[0] is not read.
long save_dll_to_qwd(long argc, char** argv)
{
    const bool append = argc > 1 && argv[1] && std::strcmp(argv[1], "+") == 0;
    // With a plus sign in argv[1] the target is argv[2] and patterns start at 3; without it they
    // are argv[1] and 2. A call with a target and no pattern passes the next test, creates the
    // library and returns 0.
    const int first_pattern = append ? 3 : 2;
    if (argc < first_pattern || !argv[first_pattern - 1])
        return 0;
    qwstg_context* storage = qwstg_begin(0);
    if (!storage)
        return 0;
    storage->name = kStorageName;
    sh_dbg_channel* channel = sh_dbg_init(storage);
    obthis* s = channel ? ob_mgr_init(channel, storage) : nullptr;
    long answer = 0;
    // Tears down in reverse order of creation: session, channel, then storage, on which both were
    // built. The null tests let it serve a start that got only part of the way.
    auto end = [&] {
        if (s)
            ob_mgr_terminate(s);
        if (channel)
            sh_dbg_close(channel);
        qwstg_end(storage);
    };
    const std::string target = absolute(argv[first_pattern - 1]);
    // The library list (the runtime library and the target) is set before the system type group
    // is opened, so that the runtime library's entry lists that group for the class searches.
    const char* names[] = {target.c_str()};
    // The tests run from left to right and each relies on the one before: a session, its runtime
    // library name, the list, then the type group.
    if (!s || !choose_runtime_library(s) || ob_set_liblist(s, names, 1) != 1 ||
        ob_open_typedef_group(s, ob_runtime_library_name(s), OB_TYPEDEF_ENTRY, 0) != 1) {
        end();
        return 0;
    }
    ob_set_mode(s, OB_MODE_SAVE_NATIVE);
    if (append) {
        // The result is not tested, so a library that already exists does not end an append.
        LMI_CreateLibrary(storage, target.c_str(), nullptr);
    } else {
        // Without the plus sign the import starts from an empty library, so here a failed creation
        // ends the run.
        DeleteFileA(target.c_str());
        if (LMI_CreateLibrary(storage, target.c_str(), nullptr) != 0) {
            char text[MAX_PATH + 64];
            std::snprintf(text, sizeof text, kCannotCreate, target.c_str());
            osMessageBox(text, kErrorCaption, MB_OK);
            end();
            return 0;
        }
    }
    for (long i = first_pattern; i < argc; ++i) {
        const char* pattern = argv[i];
        if (!pattern)
            continue;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(pattern, &found);
        if (find == INVALID_HANDLE_VALUE) {
            std::printf(kNotFound, pattern);
            continue;
        }
        const std::string directory = directory_of(pattern);
        do {
            // In a do-while loop continue goes to the condition, so the search still moves on to
            // the next file.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            // The search returns bare file names, so the pattern's directory is put back in front.
            const std::string file = directory.empty() ? std::string(found.cFileName)
                                                       : directory + "\\" + found.cFileName;
            // A new importer for each file keeps one library's classes from being built again with
            // the next.
            Importer importer(s, file, target);
            const bool ok = importer.import() == 0;
            std::printf(ok ? kSucceeded : kFailed, file.c_str(), target.c_str());
            if (ok)
                answer = 1;
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    std::fflush(stdout);
    end();
    return answer;
}

}  // namespace
}  // namespace qw::ext

// The outer boundary for callers: a C++ exception that gets this far becomes the answer 0, the
// same as when nothing was imported.
long QWAPI ob_save_dll_to_qwd(long argc, char** argv)
{
    try {
        return qw::ext::save_dll_to_qwd(argc, argv);
    } catch (...) {
        return 0;
    }
}
