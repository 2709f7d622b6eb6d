// The application around a Message object (message_application.h), over the group and type models.
#include "tests/support/qwlib/message_application.h"

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"

namespace qwlib {
namespace {

// Assembles a runnable application from generated p-code: one application class with create, open
// and close events, the global variable message, and the symbols and shared lookup that tie them
// together. library() builds the types, then the group around them, then the "ob.exe" record
// naming that group. set_exit_code supplies a piece of listing for the open event, and both reach
// the message variable through kMessageReference.
constexpr uint16_t kAppId = 0x8000, kMessageClass = 0x8001;
constexpr uint16_t kLongParamField = 4;  // of the system class message
// The group's global symbols, in this order.
enum : uint16_t { kSymApp, kSymAppRef, kSymMessageClassRef, kSymMessageVariable, kSymMessageRef };

}  // namespace

Library MessageApplication::library() const
{
    Typedef t;
    ClassBuilder app = t.cls(name, kAppId);
    app.super(kSysApplication)
        .event("create", kNoEvent)
        .code(" SM_PUSH_LOCAL_GLOBREF_LV " + std::to_string(kMessageReference) +
              "\n SM_PUSH_CONST_STRING string(message)\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0")
        .vtable(0)
        .event("open", kNoEvent)
        .arg("commandline", T_STRING)
        .signature("QS")  // as the compiler writes it: no result, one string
        .code(open);
    // Added while the open event is the latest one, before close is begun, so that they follow
    // commandline as locals 1 and up.
    for (const LookupEntry& local : open_locals)
        app.slot().body.routines.back().locals.entries.push_back(local);
    app.event("close", kNoEvent).code("SM_RETURN 0 0");
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    assign_vtables(t, &system_typedef());

    Group g(name);
    // The position of each push is the symbol's index and must match the kSym enum above: message
    // as a class reference is 2, as a declared variable 3, as a variable reference 4.
    g.glbsyms.push_back({name, 0xFFFF, 0, kAppId, kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, kMessageVariable, kDeclVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, kRefVariable});
    SymBlock shared;
    // Message goes in first, so its entries take 0 and 1 and the application's variables start at
    // 2.
    add_global_object(shared, "message", kMessageClass, kSymMessageRef);
    shared.entries.insert(shared.entries.end(), variables.begin(), variables.end());
    g.tail = tables(shared, t);
    Library lib;
    lib.add(name + ".apl", g.serialize());
    lib.add(kObExeEntry, ObExe(name + ".apl").serialize());
    return lib;
}

std::string set_exit_code(const std::string& value)
{
    // The target is pushed before the value. The value must end with a line break, as
    // SM_ASSIGN_LONG is joined straight onto it and needs a line of its own.
    return " SM_PUSH_LOCAL_GLOBREF " + std::to_string(kMessageReference) +
           "\n SM_PUSH_CONST_LONG field(longparam " + std::to_string(kLongParamField) + ")\n SM_DOT_LV 1\n" +
           value + " SM_ASSIGN_LONG 2\n";
}

}  // namespace qwlib
