// The generator of the web grid component's class library, built for the build machine from the
// test library builder's sources and run after qwrfweb.dll links: it writes the library's four
// classes (nv_remote_rowframe with its 110 public routines and events, nv_datastore,
// nv_retreival_arg, remote_rowframe_appl) and appends it to the module behind its trailer,
// replacing a library appended before. Every routine and event is implemented by an export of
// qwrfweb.dll (webgrid/script/natives.h).
//
//     qw_webgrid_libgen <module>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/qwlib/vtable.h"

namespace {

using namespace qwlib;

constexpr const char* kModule = "qwrfweb.dll";
constexpr uint16_t kReadOnly = 3 << 1;
constexpr uint16_t kByReference = 1 << 1;
constexpr uint16_t kSysDataStore = 16499;
constexpr uint16_t kBufferEnum = 16560;
constexpr uint16_t kSqlRequestEnum = 16456;
constexpr uint16_t kSqlTypeEnum = 16457;
constexpr uint16_t kClassId = 0x8000;

struct Method {
    const char* name;
    char result;
    std::string params;
    std::string names;
};

const std::vector<Method>& methods()
{
    static const std::vector<Method> m = {
#define WG_METHOD(id, name, result, params, names) {#name, #result[0], params, names},
#include "webgrid/methods/methods.def"
#undef WG_METHOD
    };
    return m;
}

uint16_t type_of(char letter)
{
    switch (letter) {
    case 'S':
        return T_STRING;
    case 'I':
        return T_INT;
    case 'L':
        return T_LONG;
    case 'D':
        return T_DOUBLE;
    default:
        return T_BOOL;
    }
}

std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t end = text.find(at, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string trim(const std::string& t)
{
    const size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? "" : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// "type name, ..." of script_classes.def into arguments of the last prototype.
void add_args(ClassBuilder& c, const std::string& list)
{
    for (const std::string& item : split(list, ',')) {
        std::string t = trim(item);
        uint16_t flags = 0;
        if (t.rfind("ref ", 0) == 0) {
            flags = kByReference;
            t = t.substr(4);
        } else if (t.rfind("readonly ", 0) == 0) {
            flags = kReadOnly;
            t = t.substr(9);
        }
        const size_t blank = t.find(' ');
        const std::string type = t.substr(0, blank), name = t.substr(blank + 1);
        uint16_t code = T_STRING;
        if (type == "long")
            code = T_LONG;
        else if (type == "int")
            code = T_INT;
        else if (type == "double")
            code = T_DOUBLE;
        else if (type == "boolean")
            code = T_BOOL;
        else if (type == "buffer")
            code = kBufferEnum;
        else if (type == "request")
            code = kSqlRequestEnum;
        else if (type == "sqltype")
            code = kSqlTypeEnum;
        else if (type == "any")
            code = T_ANY;
        c.arg(name, code, flags);
    }
}

uint16_t result_of(const std::string& type)
{
    if (type == "long")
        return T_LONG;
    if (type == "int")
        return T_INT;
    return type == "double" ? T_DOUBLE : T_STRING;
}

Group rowframe_group()
{
    Typedef t;
    ClassBuilder c = t.cls("nv_remote_rowframe", kClassId).super(kSysNonVisual);
    for (const Method& m : methods()) {
        c.function(m.name, type_of(m.result));
        std::string signature(1, m.result);
        const std::vector<std::string> names = split(m.names, ',');
        // The three setters of flags and the page size take their arguments by value.
        const bool by_value = std::string(m.name) == "setpagesize" ||
                              std::string(m.name) == "setserversidestate" || std::string(m.name) == "setweight";
        for (size_t i = 0; i < m.params.size(); ++i) {
            c.arg(names[i], type_of(m.params[i]), by_value ? 0 : kReadOnly);
            signature += (by_value ? "" : "X") + std::string(1, m.params[i]);
        }
        c.signature(signature).sysdll(kModule, std::string("wgs_") + m.name);
    }
#define WG_EVENT(cls, name, sysevent, args)                                                                       \
    if (std::string(#cls) == "rowframe") {                                                                        \
        const uint16_t id = *sysevent ? sysevent_id(sysevent) : kNoEvent;                                         \
        c.event(system_event_name(kSysNonVisual, id, #name), id).sysdll(kModule, "wgs_ev_" #name);                \
        add_args(c, args);                                                                                        \
    }
#define WG_ROUTINE(cls, name, result, signature, args)
#include "webgrid/script/script_classes.def"
#undef WG_EVENT
#undef WG_ROUTINE
    assign_vtables(t, &system_typedef());
    Group g("nv_remote_rowframe");
    g.glbsyms.push_back({"nv_remote_rowframe", 0xFFFF, 0, kClassId, kDeclClass});
    g.tail = tables(SymBlock(), t);
    return g;
}

Group datastore_group()
{
    Typedef t;
    ClassBuilder c = t.cls("nv_datastore", kClassId).super(kSysDataStore);
#define WG_EVENT(cls, name, sysevent, args)                                                                       \
    if (std::string(#cls) == "datastore") {                                                                       \
        const uint16_t id = *sysevent ? sysevent_id(sysevent) : kNoEvent;                                         \
        c.event(system_event_name(kSysDataStore, id, #name), id).sysdll(kModule, "wgd_" #name);                   \
        add_args(c, args);                                                                                        \
    }
#define WG_ROUTINE(cls, name, result, sig, args)                                                                  \
    if (std::string(#cls) == "datastore") {                                                                       \
        c.function(#name, result_of(result));                                                                     \
        add_args(c, args);                                                                                        \
        c.signature(sig).sysdll(kModule, "wgd_" #name);                                                           \
    }
#include "webgrid/script/script_classes.def"
#undef WG_EVENT
#undef WG_ROUTINE
    assign_vtables(t, &system_typedef());
    Group g("nv_datastore");
    g.glbsyms.push_back({"nv_datastore", 0xFFFF, 0, kClassId, kDeclClass});
    g.glbsyms.push_back({"datastore", 0xFFFF, 0, 0, kRefClass});
    g.tail = tables(SymBlock(), t);
    return g;
}

// The retrieval argument holder: its state lives in the parsing natives, so the class carries
// only its name and ancestry.
Group retrieval_arg_group()
{
    Typedef t;
    t.cls("nv_retreival_arg", kClassId)
        .super(kSysNonVisual)
        .field("is_passedvalue", T_STRING)
        .field("is_argtype", T_STRING);
    assign_vtables(t, &system_typedef());
    Group g("nv_retreival_arg");
    g.glbsyms.push_back({"nv_retreival_arg", 0xFFFF, 0, kClassId, kDeclClass});
    g.tail = tables(SymBlock(), t);
    return g;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: qw_webgrid_libgen <module>\n");
        return 2;
    }
    try {
        Library lib;
        lib.add("nv_datastore.udo", datastore_group().serialize());
        lib.add("remote_rowframe_appl.apl", application_group("remote_rowframe_appl").serialize());
        lib.add("nv_remote_rowframe.udo", rowframe_group().serialize());
        lib.add("nv_retreival_arg.udo", retrieval_arg_group().serialize());
        const Bytes module = read_file(argv[1]);
        if (module.empty() || !write_bytes(argv[1], with_library(module, lib))) {
            fprintf(stderr, "qw_webgrid_libgen: cannot append to %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_webgrid_libgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
