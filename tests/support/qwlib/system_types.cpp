// The runtime's own library from its description (objects/groups/typegen/systypes.def): the rows
// are read into classes and enumerations, the gaps the description leaves are filled so that
// every member sits on its fixed index, and the vtable mirror checks the result.
#include "tests/support/qwlib/system_types.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace qwlib {
namespace {

constexpr const char* LIB_CORE = "qwcore.dll";
constexpr const char* LIB_GRID = "qwrfeng.dll";
constexpr const char* LIB_RTC = "qwrtc90.dll";

// One row of the description, in the order written.
struct Row {
    char kind;  // E enumeration, I item, C class, F field, V event, A argument, B body, R routines
    uint16_t a, b;
    const char* name;
    const char* text;  // system event name, the serving entry, or a body's kind
    uint16_t type;
    const char* lib;
    uint16_t first, second, field;  // a body's invoked routines and the field it reads or writes
};

const Row kRows[] = {
#define QW_ENUM(code, name) {'E', code, 0, name, nullptr, 0, nullptr, 0, 0, 0},
#define QW_ITEM(name, value) {'I', value, 0, name, nullptr, 0, nullptr, 0, 0, 0},
#define QW_CLASS(code, name, super) {'C', code, super, name, nullptr, 0, nullptr, 0, 0, 0},
#define QW_FIELD(index, name, type) {'F', index, 0, name, nullptr, type, nullptr, 0, 0, 0},
#define QW_ARRAY(index, name, type) {'F', index, 1, name, nullptr, type, nullptr, 0, 0, 0},
#define QW_EVENT(vtable, name, sysevent) {'V', vtable, 0, name, sysevent, 0, nullptr, 0, 0, 0},
#define QW_ARG(name, type) {'A', 0, 0, name, nullptr, type, nullptr, 0, 0, 0},
#define QW_BODY(vtable, name, kind, first, second, field, type) \
    {'B', vtable, 0, name, #kind, type, nullptr, first, second, field},
#define QW_ROWS(first, last, name, entry, lib) {'R', first, last, name, entry, 0, lib, 0, 0, 0},
#define QW_FUNC(vtable, name, ret, entry, lib) {'P', vtable, vtable, name, entry, ret, lib, 0, 0, 0},
#include "objects/groups/typegen/systypes.def"
#undef QW_ENUM
#undef QW_ITEM
#undef QW_CLASS
#undef QW_FIELD
#undef QW_ARRAY
#undef QW_EVENT
#undef QW_ARG
#undef QW_BODY
#undef QW_ROWS
#undef QW_FUNC
};

struct SysEvent {
    uint16_t id;
    const char* name;
    const char* arguments;  // "type name, ..." with "ref" before a by-reference argument
};
const SysEvent kSysEvents[] = {
#define QW_SYSEVT(id, name, pattern, arguments) {id, #name, arguments},
#include "windows/sysevents.def"
#undef QW_SYSEVT
};

// The class and enumeration codes: enumerations and classes share the slots from 0x4000; the
// classes' entries run from 0x4060 to 0x411D.
constexpr uint16_t kFirstClass = 0x4060, kLastClass = 0x411D;
constexpr uint16_t kRoot = 0x4060;
constexpr uint16_t kVarArgs = 2 << 1;  // pass mode 2: a variable argument list
constexpr uint16_t kByReference = 1 << 1;  // pass mode 1
// The enumeration of script events (PostEvent and TriggerEvent by value) and the classes whose
// events the enumerated-event table covers: the window layer's classes and the non-visual classes
// of the same block of codes.
constexpr uint16_t kScriptEventEnum = 16440;
constexpr uint16_t kFirstCoveredClass = 16483, kLastCoveredClass = 16559;

struct Member {
    char kind;  // V, B or R
    uint16_t first, last;
    std::string name, text, lib;
    std::vector<Arg> args;
    NativeBody body;  // a body's kind and parameters
    bool declared = false;  // a routine with its own return type and arguments (QW_FUNC)
    uint16_t ret = 0;
};

struct ClassDesc {
    uint16_t code = 0, super = 0;
    std::string name;
    struct Field {
        std::string name;
        uint16_t type;
        bool array;
    };
    std::vector<std::pair<uint16_t, Field>> fields;  // by index
    std::vector<Member> members;
};

struct EnumDesc {
    uint16_t code = 0;
    std::string name;
    std::vector<EnumItem> items;
};

bool same_text(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

// A script name made from the serving entry: the library's prefix ("fngr", "fn", "rtc") or
// everything up to the first "_" goes, the rest is lower-cased without underscores: "fnSetFocus"
// gives "setfocus", "ob_get_service" "getservice", "RF_AcceptText" "accepttext".
std::string name_from_entry(const std::string& entry)
{
    std::string s = entry;
    const size_t bar = s.find('_');
    if (bar != std::string::npos && bar + 1 < s.size())
        s = s.substr(bar + 1);
    else
        for (const char* prefix : {"fngr", "fn", "rtc"})
            if (s.rfind(prefix, 0) == 0 && s.size() > strlen(prefix)) {
                s = s.substr(strlen(prefix));
                break;
            }
    std::string out;
    for (char c : s)
        if (c != '_')
            out += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The declared arguments of a system event (windows/sysevents.def), for the events of a system
// class that restate none of their own.
std::vector<Arg> sysevent_arguments(const std::string& event)
{
    static const std::pair<const char*, uint16_t> kTypes[] = {
        {"int", T_INT},         {"long", T_LONG},         {"string", T_STRING},        {"boolean", T_BOOL},
        {"uint", T_UINT},       {"ulong", T_ULONG},       {"char", T_CHAR},            {"keycode", 16427},
        {"dragged-object", 16488}, {"grid-object", 16521}, {"sql-request", 16456}, {"sql-type", 16457},
        {"grid-buffer", 16560}};
    const char* text = nullptr;
    for (const SysEvent& e : kSysEvents)
        if (event == e.name)
            text = e.arguments;
    std::vector<Arg> out;
    if (!text)
        return out;
    std::string all = text;
    size_t at = 0;
    while (at < all.size()) {
        size_t comma = all.find(',', at);
        if (comma == std::string::npos)
            comma = all.size();
        std::string one = all.substr(at, comma - at);
        at = comma + 1;
        while (!one.empty() && one.front() == ' ')
            one.erase(0, 1);
        Arg a;
        if (one.rfind("ref ", 0) == 0) {
            a.flags = kByReference;
            one.erase(0, 4);
        }
        const size_t blank = one.find(' ');
        if (blank == std::string::npos)
            throw std::runtime_error(event + ": an argument without a name");
        const std::string type = one.substr(0, blank);
        a.name = one.substr(blank + 1);
        for (const auto& [t, code] : kTypes)
            if (type == t)
                a.type = code;
        if (!a.type)
            throw std::runtime_error(event + ": an argument of the unknown type " + type);
        out.push_back(a);
    }
    return out;
}

std::string hex(uint16_t v)
{
    char b[8];
    snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

struct Description {
    std::map<uint16_t, ClassDesc> classes;
    std::map<uint16_t, EnumDesc> enums;
};

Description read_description()
{
    Description d;
    ClassDesc* cls = nullptr;
    EnumDesc* en = nullptr;
    // Classes and enumerations share the codes: each is described once.
    auto claim = [&](uint16_t code) {
        if (d.enums.count(code) || d.classes.count(code))
            throw std::runtime_error("code " + std::to_string(code) + " is described twice");
    };
    for (const Row& r : kRows) {
        const std::string where = std::string(1, r.kind) + " " + (r.name ? r.name : "");
        switch (r.kind) {
        case 'E':
            claim(r.a);
            en = &d.enums[r.a];
            en->code = r.a;
            en->name = r.name;
            cls = nullptr;
            break;
        case 'I':
            if (!en)
                throw std::runtime_error("item " + where + " outside an enumeration");
            en->items.push_back({r.name, r.a});
            break;
        case 'C':
            claim(r.a);
            cls = &d.classes[r.a];
            cls->code = r.a;
            cls->super = r.b;
            cls->name = r.name;
            en = nullptr;
            break;
        default:
            if (!cls)
                throw std::runtime_error("member " + where + " outside a class");
            if (r.kind == 'F') {
                cls->fields.push_back({r.a, {r.name, r.type, r.b != 0}});
            } else if (r.kind == 'A') {
                if (cls->members.empty() || (cls->members.back().kind != 'V' && !cls->members.back().declared))
                    throw std::runtime_error("argument " + where + " without an event or a declared routine");
                cls->members.back().args.push_back({r.name, r.type, 0});
            } else {
                const bool body = r.kind == 'B';
                const bool declared = r.kind == 'P';
                Member m{declared ? 'R' : r.kind, r.a, r.kind == 'R' || declared ? r.b : r.a, r.name ? r.name : "",
                         !body && r.text ? r.text : "", r.lib ? r.lib : "", {},
                         body ? NativeBody{r.text, r.first, r.second, r.field, r.type} : NativeBody{}};
                m.declared = declared;
                m.ret = declared ? r.type : 0;
                if (m.last < m.first)
                    throw std::runtime_error("routines " + where + " run backwards");
                cls->members.push_back(std::move(m));
            }
        }
    }
    return d;
}

class SystemBuilder {
public:
    explicit SystemBuilder(Description d) : d_(std::move(d)) {}

    Typedef build()
    {
        for (auto& [code, e] : d_.enums)
            t_.enumeration(e.name, code, e.items);
        // Every class code without a description is a class of its own under the root.
        for (uint16_t code = kFirstClass; code <= kLastClass; ++code)
            if (!d_.classes.count(code) && !d_.enums.count(code)) {
                ClassDesc& c = d_.classes[code];
                c.code = code;
                c.super = kRoot;
                c.name = "sysclass" + std::to_string(code);
            }
        for (auto& [code, c] : d_.classes)
            declare(code, 0);
        assign_vtables(t_);
        return std::move(t_);
    }

private:
    void declare(uint16_t code, int depth)
    {
        if (done_.count(code))
            return;
        if (depth > 64)
            throw std::runtime_error("the Supers of " + hex(code) + " loop");
        const ClassDesc& c = d_.classes.at(code);
        if (c.super && !d_.classes.count(c.super))
            throw std::runtime_error("the Super " + std::to_string(c.super) + " of " + c.name + " is not a class");
        if (c.super)
            declare(c.super, depth + 1);
        ClassBuilder b = t_.cls(c.name, code);
        ClassLayout inherited;
        if (c.super) {
            b.super(c.super);
            inherited = class_layout(t_, c.super);
        }
        declare_fields(b, c, inherited);
        declare_members(b, c, inherited);
        done_.insert({code, true});
    }

    void declare_fields(ClassBuilder& b, const ClassDesc& c, const ClassLayout& inherited)
    {
        auto fields = c.fields;
        std::stable_sort(fields.begin(), fields.end(), [](auto& x, auto& y) { return x.first < y.first; });
        size_t next = inherited.image.size();
        for (const auto& [index, f] : fields) {
            if (index < inherited.field_names.size()) {
                // Restating an inherited field is allowed; naming another one is not.
                if (!same_text(inherited.field_names[index], f.name))
                    throw std::runtime_error(c.name + " field " + std::to_string(index) + " " + f.name +
                                             " is the inherited " + inherited.field_names[index]);
                continue;
            }
            if (index < next)
                throw std::runtime_error(c.name + " field " + std::to_string(index) + " is described twice");
            for (; next < index; ++next)
                b.field("$f" + std::to_string(next), T_ANY);
            if (f.array)
                b.array_field(f.name, f.type, array_definition(array_item_flags(f.type, d_.enums.count(f.type) != 0)));
            else
                b.field(f.name, f.type);
            ++next;
        }
    }

    bool name_taken(const ClassLayout& inherited, const std::vector<std::string>& own, const std::string& name)
    {
        for (const VtableRow& r : inherited.rows)
            if (!r.event && same_text(r.name, name))
                return true;
        for (const std::string& n : own)
            if (same_text(n, name))
                return true;
        return false;
    }

    void declare_members(ClassBuilder& b, const ClassDesc& c, const ClassLayout& inherited)
    {
        // One prototype per vtable id: events and bodies as written, routine runs expanded into a
        // visible first prototype and hidden overloads "name`k".
        struct Proto1 {
            const Member* m;
            uint16_t vtable;
        };
        std::map<uint16_t, Proto1> by_id;
        for (const Member& m : c.members)
            for (uint32_t v = m.first; v <= m.last; ++v)
                if (!by_id.insert({static_cast<uint16_t>(v), {&m, static_cast<uint16_t>(v)}}).second)
                    throw std::runtime_error(c.name + " routine " + std::to_string(v) + " is described twice");
        std::vector<std::string> own;
        const uint16_t first_new = static_cast<uint16_t>(inherited.rows.size());
        uint16_t next = first_new;
        auto add = [&](const Proto1& p) {
            const Member& m = *p.m;
            const uint16_t v = p.vtable;
            if (m.kind == 'B' && v > 1) {
                // An accessor served by a body of the runtime.
                b.function(m.name, T_ANY)
                    .arg("args", T_ANY, kVarArgs)
                    .sysdll(LIB_CORE, "qwbody_" + std::to_string(c.code) + "_" + std::to_string(v))
                    .vtable(v);
                return;
            }
            if (m.kind == 'V' || m.kind == 'B') {
                const uint16_t id = m.text.empty() ? kNoEvent : sysevent_id(m.text);
                if (!m.text.empty() && id == kNoEvent)
                    throw std::runtime_error(c.name + "." + m.name + ": no system event " + m.text);
                b.event(m.name, id);
                for (const Arg& a : m.args.empty() && m.kind == 'V' ? sysevent_arguments(m.text) : m.args)
                    b.arg(a.name, a.type, a.flags);
                if (m.kind == 'B')
                    b.sysdll(LIB_CORE, "qwbody_" + std::to_string(c.code) + "_" + std::to_string(v));
                else
                    b.no_routine();
                b.vtable(v);
                return;
            }
            if (m.declared) {
                // Declared overloads share their name: each is told apart by its arguments.
                own.push_back(m.name);
                static constexpr char kLetters[] = "QILFDMSBANUOYTWJPGHZK";
                auto letter = [&](uint16_t type) {
                    if (type >= sizeof kLetters - 1)
                        throw std::runtime_error(c.name + "." + m.name + ": a declared type that is no simple type");
                    return kLetters[type];
                };
                std::string text(1, letter(m.ret));
                b.function(m.name, m.ret);
                for (const Arg& a : m.args) {
                    b.arg(a.name, a.type, a.flags);
                    text += letter(a.type);
                }
                b.signature(text).sysdll(m.lib, m.text).vtable(v);
                return;
            }
            std::string name = !m.name.empty() ? m.name
                               : m.text.empty() ? "$" + std::to_string(c.code) + "_" + std::to_string(v)
                                                : name_from_entry(m.text);
            if (v != m.first)
                name += "`" + std::to_string(v - m.first);
            if (name_taken(inherited, own, name))
                name += "`" + std::to_string(v);
            own.push_back(name);
            b.function(name, T_ANY).arg("args", T_ANY, kVarArgs).sysdll(m.lib, m.text).vtable(v);
        };
        // Overrides of inherited slots first (they add no rows), then the new slots in order.
        for (const auto& [v, p] : by_id)
            if (v < first_new)
                add(p);
        for (const auto& [v, p] : by_id) {
            if (v < first_new)
                continue;
            for (; next < v; ++next) {
                const std::string filler = "$" + std::to_string(c.code) + "_" + std::to_string(next);
                own.push_back(filler);
                b.function(filler, T_ANY).no_routine().vtable(next);
            }
            add(p);
            next = static_cast<uint16_t>(v + 1);
        }
    }

    Description d_;
    Typedef t_;
    std::map<uint16_t, bool> done_;
};

std::unique_ptr<Typedef> g_system;

const Description& description()
{
    static const Description d = read_description();
    return d;
}

// The type of field `index` of a class or of its ancestors in the description; 0 when none
// declares it.
uint16_t described_field_type(const Description& d, uint16_t code, uint16_t index)
{
    for (int depth = 0; code && depth < 64; ++depth) {
        const auto c = d.classes.find(code);
        if (c == d.classes.end())
            return 0;
        for (const auto& [i, f] : c->second.fields)
            if (i == index)
                return f.array ? 0 : f.type;
        code = c->second.super;
    }
    return 0;
}

bool is_body_kind(const std::string& kind)
{
    for (const char* k : {"FORWARD", "CLASSNAME", "HANDLE", "FIELDREF", "TWOSTEP", "SETUINT", "SETANY", "SETSTRING",
                          "GETUINT", "GETANY", "GETSTRING"})
        if (kind == k)
            return true;
    return false;
}

// A module's rows: the class's routine rows and bodies as written, a run expanded into one row per
// routine index; routines nothing implements get none.
NativeClass native_class(const Description& d, const ClassDesc& c, size_t routines)
{
    NativeClass out;
    out.code = c.code;
    out.routines = routines;
    std::map<uint16_t, bool> seen;
    auto fail = [&](uint16_t v, const std::string& why) {
        throw std::runtime_error(c.name + " routine " + std::to_string(v) + ": " + why);
    };
    for (const Member& m : c.members) {
        // A routine without an entry (the global functions' 381) keeps a row, which points at
        // the placeholder: nothing is required of it.
        if (m.kind == 'V')
            continue;
        for (uint32_t v = m.first; v <= m.last; ++v) {
            NativeRow r;
            r.vtable = static_cast<uint16_t>(v);
            if (!seen.insert({r.vtable, true}).second)
                fail(r.vtable, "has two rows");
            if (v >= routines)
                fail(r.vtable, "is not below the class's routine count " + std::to_string(routines));
            if (m.kind == 'B') {
                r.kind = 'B';
                r.lib = LIB_CORE;
                r.entry = "qwbody_" + std::to_string(c.code) + "_" + std::to_string(v);
                r.body = m.body;
                if (!is_body_kind(r.body.kind))
                    fail(r.vtable, "a body without a kind");
                const bool writes = r.body.kind == "HANDLE" || r.body.kind.rfind("SET", 0) == 0 ||
                                    r.body.kind.rfind("GET", 0) == 0;
                if (writes && described_field_type(d, c.code, r.body.field) != r.body.type)
                    fail(r.vtable, "field " + std::to_string(r.body.field) + " is not declared as type " +
                                       std::to_string(r.body.type));
                if (r.body.kind == "FIELDREF" && !described_field_type(d, c.code, r.body.field))
                    fail(r.vtable, "field " + std::to_string(r.body.field) + " is not declared");
            } else if (m.lib == LIB_CORE) {
                r.kind = 'N';
                r.lib = m.lib;
                r.entry = m.text;
            } else if (m.lib == LIB_GRID || m.lib == LIB_RTC) {
                r.kind = 'S';
                r.lib = m.lib;
                r.entry = m.text;
            } else {
                fail(r.vtable, "a stub of " + m.lib);
            }
            out.rows.push_back(std::move(r));
        }
    }
    return out;
}

NativeClass small_module_class(uint16_t code, size_t routines,
                               std::initializer_list<std::pair<uint16_t, NativeBody>> bodies, const std::string& prefix)
{
    NativeClass c;
    c.code = code;
    c.routines = routines;
    for (const auto& [v, b] : bodies) {
        NativeRow r;
        r.vtable = v;
        r.kind = 'B';
        r.lib = LIB_CORE;
        r.entry = prefix + std::to_string(v);
        r.body = b;
        c.rows.push_back(std::move(r));
    }
    return c;
}

}  // namespace

std::string system_call(int row, int count)
{
    return " SM_PUSH_FUNC_CLASS 0 " + std::to_string(kSysFunctions) + "\n SM_CLASS_CALL " + std::to_string(row) +
           " " + std::to_string(count) + " 0\n SM_POP_N_TIMES " + std::to_string(count) + "\n";
}

uint16_t sysevent_id(const std::string& name)
{
    for (const SysEvent& e : kSysEvents)
        if (name == e.name)
            return e.id;
    return kNoEvent;
}

const Typedef& system_typedef()
{
    if (!g_system)
        g_system = std::make_unique<Typedef>(SystemBuilder(description()).build());
    return *g_system;
}

std::string system_event_name(uint16_t code, uint16_t event_id, const std::string& otherwise)
{
    const ClassLayout l = class_layout(system_typedef(), code);
    for (const auto& [id, slot] : l.event_map)
        if (id == event_id && slot < l.rows.size())
            return l.rows[slot].name.substr(l.rows[slot].name.rfind('+', 0) == 0 ? 1 : 0);
    return otherwise;
}

const TypeSlot* system_class(const std::string& name)
{
    for (const TypeSlot& s : system_typedef().slots)
        if (s.present && s.kind == kSlotClass && same_text(s.name, name))
            return &s;
    return nullptr;
}

Group system_type_group()
{
    const Typedef& t = system_typedef();
    Group g("_typedef");
    for (const TypeSlot& s : t.slots)
        if (s.present && s.kind == kSlotClass)
            g.glbsyms.push_back({s.name, 0xFFFF, 0, s.class_id, kDeclClass});
    g.tail = tables(SymBlock(), t);
    return g;
}

Group default_application_group()
{
    // Classes 0x8001 to 0x8005 name the five global objects' system classes through global
    // symbols 1 to 5; shared variables 0 to 4 hold the objects; class 0x8007 is the application,
    // whose create and destroy bodies make and destroy them.
    static const struct {
        const char* variable;
        const char* cls;
    } kGlobals[] = {{"sqlca", "transaction"},
                    {"sqlda", "dynamicdescriptionarea"},
                    {"sqlsa", "dynamicstagingarea"},
                    {"error", "error"},
                    {"message", "message"}};
    const uint16_t app_id = 0x8007;
    Typedef t;
    Group g("__qw_default_application");
    g.glbsyms.push_back({g.name, 0xFFFF, 0, app_id, kDeclClass});
    SymBlock shared;
    for (uint16_t i = 0; i < 5; ++i) {
        g.glbsyms.push_back({kGlobals[i].cls, 0xFFFF, 0, 0, kRefClass});
        t.indirect(kGlobals[i].cls, static_cast<uint16_t>(0x8001 + i), static_cast<uint16_t>(1 + i));
        LookupEntry v;
        v.name = kGlobals[i].variable;
        v.flags = 0x0D01;  // a null object
        v.type = static_cast<uint16_t>(0x8001 + i);
        shared.entries.push_back(v);
    }
    for (uint16_t i = 0; i < 5; ++i)
        g.glbsyms.push_back({kGlobals[i].variable, 0xFFFF, 0, i, kDeclVariable});
    const std::string body = "qwbody_" + std::to_string(app_id) + "_";
    t.cls(g.name, app_id)
        .super(kSysApplication)
        .event("create", kNoEvent)
        .sysdll(LIB_CORE, body + "0")
        .vtable(0)
        .event("destroy", kNoEvent)
        .sysdll(LIB_CORE, body + "1")
        .vtable(1);
    assign_vtables(t, &system_typedef());
    g.tail = tables(shared, t);
    return g;
}

Group plugin_context_keyword_group()
{
    // Class 0x8001 overrides the context-keyword lookup (routine 22) of the system class it
    // derives from, which the group also names as 0x8000 (the class whose implementation the
    // body calls when its own keywords do not match); fields 4 and 5 hold the keyword names and
    // values.
    const uint16_t named = 0x8000, cls = 0x8001;
    const TypeSlot* base = system_class("contextkeyword");
    if (!base)
        throw std::runtime_error("the system type group has no class contextkeyword");
    Typedef t;
    Group g("plugincontextkeyword");
    g.glbsyms.push_back({g.name, 0xFFFF, 0, cls, kDeclClass});
    g.glbsyms.push_back({base->name, 0xFFFF, 0, 0, kRefClass});
    t.indirect(base->name, named, 1);
    ClassBuilder b = t.cls(g.name, cls).super(base->class_id);
    const size_t inherited = class_layout(system_typedef(), base->class_id).image.size();
    for (size_t i = inherited; i < 4; ++i)
        b.field("$f" + std::to_string(i), T_ANY);
    // Two parallel string arrays: the keyword names and their values.
    const Bytes strings = array_definition(array_item_flags(T_STRING, false));
    b.array_field("keywordnames", T_STRING, strings).array_field("keywordvalues", T_STRING, strings);
    b.function(name_from_entry("ob_get_context_keywords"), T_ANY)
        .arg("args", T_ANY, kVarArgs)
        .sysdll(LIB_CORE, "qwbody_" + std::to_string(cls) + "_22")
        .vtable(22);
    assign_vtables(t, &system_typedef());
    g.tail = tables(SymBlock(), t);
    return g;
}

Group application_group(const std::string& name, const std::string& open_code, const std::string& close_code)
{
    const uint16_t app_id = 0x8000;
    Typedef t;
    t.cls(name, app_id)
        .super(kSysApplication)
        .event("open", kNoEvent)
        .arg("commandline", T_STRING)
        .code(open_code)
        .event("close", kNoEvent)
        .code(close_code);
    assign_vtables(t, &system_typedef());
    Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, app_id, kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, kRefClass});
    g.tail = tables(SymBlock(), t);
    return g;
}

Library runtime_library()
{
    Library lib;
    lib.comment = "runtime library";
    lib.add(std::string(kSystemTypeEntry), system_type_group().serialize());
    lib.add("__qw_default_application.apl", default_application_group().serialize());
    lib.add("plugincontextkeyword.udo", plugin_context_keyword_group().serialize());
    return lib;
}

std::vector<NativeModule> native_modules()
{
    const Description& d = description();
    const Typedef& t = system_typedef();
    std::vector<NativeModule> modules;
    NativeModule sys{"_typedef", "typedef", {}};
    for (const TypeSlot& s : t.slots) {
        if (!s.present || s.kind != kSlotClass || s.class_id < kFirstClass)
            continue;
        const size_t routines = class_layout(t, s.class_id).rows.size();
        const auto c = d.classes.find(s.class_id);
        if (c == d.classes.end()) {
            sys.classes.push_back({s.class_id, routines, {}});
            continue;
        }
        sys.classes.push_back(native_class(d, c->second, routines));
    }
    modules.push_back(std::move(sys));
    // The small groups' classes add no routines of their own to the system classes they derive
    // from; the window modules' class has the identification routines 22 and 23.
    const size_t app = class_layout(t, kSysApplication).rows.size();
    const TypeSlot* keywords = system_class("contextkeyword");
    if (!keywords)
        throw std::runtime_error("the system type group has no class contextkeyword");
    const size_t ck = class_layout(t, keywords->class_id).rows.size();
    modules.push_back({"__qw_default_application", "default_application",
                       {small_module_class(0x8007, app, {{0, {"APPCREATE"}}, {1, {"APPDESTROY"}}}, "qwbody_32775_")}});
    modules.push_back({"plugincontextkeyword", "context_keywords",
                       {small_module_class(0x8001, ck, {{22, {"CONTEXTKEYWORDS", 0, 0, 4, 0}}}, "qwbody_32769_")}});
    modules.push_back({"", "window_plugin",
                       {small_module_class(0x8001, 24, {{22, {"WINPLUGIN", 22, 0, 3, T_BOOL}}, {23, {"WINPLUGIN", 23, 0, 3, T_BOOL}}},
                                           "sc_window_plugin_")}});
    modules.push_back({"", "window_activex",
                       {small_module_class(0x8001, 24, {{22, {"WINACTIVEX", 22, 0, 3, T_BOOL}}, {23, {"WINACTIVEX", 23, 0, 3, T_BOOL}}},
                                           "sc_window_activex_")}});
    return modules;
}

std::vector<EnumeratedEvent> enumerated_events()
{
    const Typedef& t = system_typedef();
    const Description& d = description();
    const auto e = d.enums.find(kScriptEventEnum);
    if (e == d.enums.end())
        throw std::runtime_error("the enumeration of script events is not described");
    std::vector<EnumeratedEvent> rows;
    std::map<uint16_t, bool> used;
    for (const TypeSlot& s : t.slots) {
        if (!s.present || s.kind != kSlotClass || s.class_id < kFirstCoveredClass || s.class_id > kLastCoveredClass)
            continue;
        const ClassLayout l = class_layout(t, s.class_id);
        for (size_t slot = 0; slot < l.rows.size(); ++slot) {
            const VtableRow& r = l.rows[slot];
            const std::string name = r.name.substr(r.name.rfind('+', 0) == 0 ? 1 : 0);
            if (!r.event || name == "create" || name == "destroy")
                continue;
            const EnumItem* item = nullptr;
            for (const EnumItem& i : e->second.items)
                if (same_text(i.name, name + "!"))
                    item = &i;
            if (!item)
                throw std::runtime_error(s.name + "." + name + " is no item of the script events");
            used[item->value] = true;
            rows.push_back({s.class_id, item->value, static_cast<uint16_t>(slot)});
        }
    }
    for (const EnumItem& i : e->second.items)
        if (!used.count(i.value))
            throw std::runtime_error("the script event " + i.name + " is no event of a covered class");
    return rows;
}

SystemCounts system_counts()
{
    SystemCounts n;
    const Typedef& t = system_typedef();
    for (const TypeSlot& s : t.slots) {
        if (!s.present || s.class_id < kFirstClass)
            continue;
        if (s.kind == kSlotEnum) {
            ++n.enumerations_in_range;
            continue;
        }
        if (!n.class_entries++)
            n.first_class = s.class_id;
        n.last_class = s.class_id;
        bool served = false;
        for (const Proto& p : s.body.protos) {
            if (p.library.empty())
                continue;
            served = true;
            ++n.rows;
            n.highest_routine = std::max(n.highest_routine, p.vtable_id);
            if (p.alias.rfind("qwbody_", 0) == 0)
                ++n.bodies;
            else if (p.library == LIB_CORE)
                ++n.named;
            else
                ++n.stubs;
        }
        n.classes_with_rows += served;
    }
    const std::vector<EnumeratedEvent> events = enumerated_events();
    n.enumerated_events = events.size();
    for (size_t i = 0; i < events.size(); ++i)
        n.enumerated_classes += i == 0 || events[i].class_code != events[i - 1].class_code;
    for (const TypeSlot& s : t.slots)
        if (s.present && s.kind == kSlotEnum && s.class_id == kScriptEventEnum)
            n.script_events = s.items.size();
    return n;
}

}  // namespace qwlib
