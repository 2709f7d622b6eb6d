// The definitions of a class's members: the variable definitions of a lookup table's entries and
// of a prototype's arguments, their cardinality and bounds, the script definitions of function
// and event prototypes, and the class's variable and script lists.
// Relies on the object manager's class entries, field and variable tables, prototypes, global
// symbols and vtables, and the definitions' base.
#include "sessions/reflection/definitions.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace qw::reflection {

namespace {

constexpr GUID kVariableId = {0x302C9280, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kScriptId = {0x62FE9CE0, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};
constexpr GUID kCardinalityId = {0x8E4CCE30, 0x95A5, 0x11D0, {0x8E, 0xCF, 0x00, 0x80, 0x5F, 0x8A, 0x5E, 0x23}};

constexpr unsigned short kFlagNotControl = 0x0200;  // a lookup entry that is no control candidate
constexpr unsigned kDeclConstant = 0x04, kDeclRedeclared = 0x08;
constexpr unsigned kMaxChain = 64;

struct Link {
    OB_GROUP* group;
    unsigned short id;
    OB_CLASS_ENTRY* entry;
};

// The class and its ancestors, the root first.
std::vector<Link> lineage(obthis* rt, OB_GROUP* group, unsigned short id)
{
    std::vector<Link> chain;
    for (unsigned i = 0; group && i < kMaxChain; ++i) {
        OB_GROUP* g = group;
        unsigned short c = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(rt, &g, &c);
        if (!e || !e->record)
            break;
        chain.push_back({g, c, e});
        const unsigned short super = e->record->super;
        if (super == 0xFFFF || super == kNoType)
            break;
        group = g;
        id = super;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(),
                                                  -1) == CSTR_EQUAL;
}

// Access of a table entry by its qualifier (rows) and stored code (columns).
constexpr long kQualifiedAccess[4][4] = {{1, 0, 2, 3}, {0, 0, 0, 0}, {2, 0, 2, 3}, {3, 3, 3, 3}};

// A type handle resolved to the class that defines it (simple types as they are).
unsigned short resolve_type(obthis* rt, unsigned short type, unsigned short* group)
{
    if (type == kNoType || (type & 0xC000) == 0)
        return type;
    OB_GROUP* g = resolve_group(rt, *group);
    unsigned short id = type;
    if (g && ob_class_indirect(rt, &g, &id) == 1 && g) {
        *group = g->id;
        return id;
    }
    return type;
}

}  // namespace

long access_value(unsigned code) { return kQualifiedAccess[0][code & 3]; }

// ---- cardinality ----

VariableCardinality::VariableCardinality(OB_TYPEINFO_SESSION* r, long c, const unsigned char* descriptor)
    : Definition(r), cardinality(c), dimensions(-1)
{
    cache_owned = 1;
    if (c == 1) {
        dimensions = 1;
    } else if (c == 2 && descriptor) {
        dimensions = static_cast<long>(qw::types::arraydef_dimensions(descriptor));
        for (long d = 1; d <= dimensions; ++d) {
            auto* b = new ArrayBounds(r, qw::types::arraydef_lower(descriptor, d), qw::types::arraydef_upper(descriptor, d));
            b->cache_owned = 1;
            bounds_.push_back(b);
        }
    }
}

VariableCardinality::~VariableCardinality()
{
    if (record && !record->ending)
        for (ArrayBounds* b : bounds_)
            delete b;
}

const std::vector<ArrayBounds*>& VariableCardinality::bounds()
{
    if (cardinality == 1 && bounds_.empty()) {
        auto* b = new ArrayBounds(record, 0, 0);
        b->cache_owned = 1;
        bounds_.push_back(b);
    }
    return bounds_;
}

bool VariableCardinality::answers(const GUID& id) const { return same_id(id, kCardinalityId); }

// ---- variables ----

VariableDefinition::VariableDefinition(OB_TYPEINFO_SESSION* r, long owned) : Definition(r) { cache_owned = owned; }

VariableDefinition::~VariableDefinition()
{
    if (!record || record->ending)
        return;
    if (type_)
        type_->release();
    delete cardinality_;
}

bool VariableDefinition::answers(const GUID& id) const { return same_id(id, kVariableId); }

void VariableDefinition::init_table(unsigned short table_group, unsigned short owner, long variable_kind,
                                    OB_LOOKUP* table, unsigned short entry_index)
{
    argument_form = false;
    group = table_group;
    owner_class = owner;
    kind = variable_kind;
    lookup = table;
    index = entry_index;
}

const OB_LOOKUP_ENTRY* VariableDefinition::table_entry() const
{
    return !argument_form && lookup && index < lookup->used ? &lookup->entries[index] : nullptr;
}

const OB_PROTO_ARG* VariableDefinition::argument() const
{
    if (!argument_form)
        return nullptr;
    OB_GROUP* g = resolve_group(runtime(), group);
    unsigned short id = owner_class;
    OB_CLASS_ENTRY* e = g ? ob_get_class_entry(runtime(), &g, &id) : nullptr;
    if (!e || !e->record || routine >= e->record->protos || !e->protos || !g->typedefs || !g->typedefs->arg_pool)
        return nullptr;
    const OB_PROTO& p = e->protos[routine];
    const OB_CONPOOL* pool = g->typedefs->arg_pool;
    const unsigned long count = p.flags & OB_PROTO_ARG_COUNT_MASK;
    if (index >= count || p.args > pool->size || (pool->size - p.args) / sizeof(OB_PROTO_ARG) < count)
        return nullptr;
    return reinterpret_cast<const OB_PROTO_ARG*>(pool->data + p.args) + index;
}

std::string VariableDefinition::name() const
{
    if (const OB_LOOKUP_ENTRY* e = table_entry()) {
        const char* text = ob_lookup_entry_name(lookup, *e);
        return text ? text : "";
    }
    if (const OB_PROTO_ARG* a = argument()) {
        OB_GROUP* g = resolve_group(runtime(), group);
        const char* text = a->name == 0xFFFF || !g || !g->typedefs || !g->typedefs->conpool
                               ? nullptr
                               : ob_conpool_text(g->typedefs->conpool, a->name);
        return text ? text : "";
    }
    return "";
}

long VariableDefinition::access(bool read, long* out) const
{
    *out = 0;
    if (argument_form)
        return kNotSupported;
    if (kind == kArgument || kind == kLocal)
        return kDoesNotApply;
    const OB_LOOKUP_ENTRY* e = table_entry();
    if (!e)
        return kNone;
    const unsigned qualifier = read ? (e->decl >> 4) & 3 : (e->decl >> 6) & 3;
    *out = kQualifiedAccess[qualifier][e->flags >> 14];
    return kOk;
}

long VariableDefinition::is_constant(long* out) const
{
    *out = 0;
    if (argument_form)
        return kNotSupported;
    if (kind == kArgument)
        return kDoesNotApply;
    const OB_LOOKUP_ENTRY* e = table_entry();
    if (!e)
        return kNone;
    *out = (e->decl & kDeclConstant) ? 1 : 0;
    return kOk;
}

unsigned short VariableDefinition::type_handle(unsigned short* type_group) const
{
    *type_group = group;
    if (const OB_LOOKUP_ENTRY* e = table_entry())
        return resolve_type(runtime(), e->type, type_group);
    if (const OB_PROTO_ARG* a = argument())
        return resolve_type(runtime(), a->type, type_group);
    return kNoType;
}

long VariableDefinition::is_control(long* out)
{
    *out = 0;
    if (argument_form)
        return kNotSupported;
    unsigned short g = kNoGroup;
    const unsigned short type = type_handle(&g);
    obthis* rt = runtime();
    OB_GROUP* tg = resolve_group(rt, g);
    if (control_candidate && type != kNoType && (type & 0xC000) && tg && rt->system_group) {
        long status = 0;
        *out = ob_is_an_ancestor(rt, tg, type, rt->system_group, kVisualClass, &status) == 1 ? 1 : 0;
    }
    return kOk;
}

long VariableDefinition::overrides_ancestor_value(long* out) const
{
    *out = 0;
    if (kind != kInstance)
        return kDoesNotApply;
    *out = overrides;
    return kOk;
}

long VariableDefinition::is_locally_defined(long* out) const
{
    *out = 0;
    if (kind != kInstance)
        return kDoesNotApply;
    const OB_LOOKUP_ENTRY* e = table_entry();
    *out = e && (e->type & 0xC000) == 0x8000 ? 1 : 0;
    return kOk;
}

long VariableDefinition::argument_kind(long* out) const
{
    static constexpr long kByPassMode[4] = {1, 0, 3, 2};
    *out = 0;
    if (!argument_form)
        return kNotSupported;
    const OB_PROTO_ARG* a = argument();
    if (!a)
        return kNone;
    *out = kByPassMode[(a->flags >> 1) & 3];
    return kOk;
}

long VariableDefinition::type_info(TypeDefinition** out)
{
    *out = nullptr;
    if (!type_) {
        unsigned short g = kNoGroup;
        const unsigned short type = type_handle(&g);
        if (type == kNoType)
            return kNone;
        type_ = make_type_definition(record, type, g, g, cache_owned);
        type_->add_ref();
    }
    *out = type_;
    return kOk;
}

long VariableDefinition::cardinality(VariableCardinality** out)
{
    *out = nullptr;
    if (!cardinality_) {
        long c = 0;
        const unsigned char* descriptor = nullptr;
        if (const OB_LOOKUP_ENTRY* e = table_entry()) {
            if (e->flags & OB_ARRAY_FLAG) {
                const OB_CONPOOL* pool = lookup->conpool;
                if (e->bounds != OB_LOOKUP_NO_BOUNDS && pool && e->bounds < pool->size &&
                    qw::types::arraydef_whole(pool->data + e->bounds, pool->size - e->bounds))
                    descriptor = pool->data + e->bounds;
                c = descriptor && qw::types::arraydef_bounded(descriptor) ? 2 : 1;
            }
        } else if (const OB_PROTO_ARG* a = argument()) {
            if (a->flags & 1) {
                OB_GROUP* g = resolve_group(runtime(), group);
                const OB_CONPOOL* pool = g && g->typedefs ? g->typedefs->conpool : nullptr;
                // An argument passed with mode 2 has no descriptor of its own.
                if (((a->flags >> 1) & 3) != 2 && pool && a->array < pool->size &&
                    qw::types::arraydef_whole(pool->data + a->array, pool->size - a->array))
                    descriptor = pool->data + a->array;
                c = descriptor && qw::types::arraydef_bounded(descriptor) ? 2 : 1;
            }
        } else {
            return kNone;
        }
        cardinality_ = new VariableCardinality(record, c, descriptor);
    }
    *out = cardinality_;
    return kOk;
}

// ---- scripts ----

ScriptDefinition::ScriptDefinition(OB_TYPEINFO_SESSION* r, unsigned short declaring_group,
                                   unsigned short declaring, unsigned short routine, unsigned short vtable,
                                   unsigned short described_g, unsigned short described, long owned)
    : Definition(r), group(declaring_group), declaring_class(declaring), routine_index(routine),
      vtable_id(vtable), described_group(described_g), described_class(described)
{
    cache_owned = owned;
}

ScriptDefinition::~ScriptDefinition()
{
    if (!record || record->ending)
        return;
    for (VariableDefinition* a : arguments_)
        delete a;
    for (VariableDefinition* l : locals_)
        delete l;
    for (ClassDefinition* c : thrown_)
        c->release();
    delete return_type_;
    delete return_cardinality_;
}

VariableCardinality* ScriptDefinition::return_cardinality()
{
    if (!return_cardinality_)
        return_cardinality_ = new VariableCardinality(record, 0, nullptr);
    return return_cardinality_;
}

long ScriptDefinition::thrown_classes(const std::vector<ClassDefinition*>** out)
{
    *out = &thrown_;
    OB_GROUP* g = nullptr;
    const OB_PROTO* p = proto(&g);
    if (!p)
        return kNone;
    if (!thrown_built_) {
        thrown_built_ = true;
        const OB_CONPOOL* pool = g->typedefs ? g->typedefs->conpool : nullptr;
        const unsigned long n = p->throws_count;
        if (pool && n && p->throws + n * 2 <= pool->size)
            for (unsigned long i = 0; i < n; ++i) {
                unsigned short id;
                std::memcpy(&id, pool->data + p->throws + 2 * i, sizeof id);
                auto* c = new ClassDefinition(record, id, g->id, kClass, g->id, 0);
                c->add_ref();
                thrown_.push_back(c);
            }
    }
    return kOk;
}

bool ScriptDefinition::answers(const GUID& id) const { return same_id(id, kScriptId); }

const OB_PROTO* ScriptDefinition::proto(OB_GROUP** declaring) const
{
    obthis* rt = runtime();
    OB_GROUP* g = declaring_class == kGlobalFunctionsClass ? rt->system_group : resolve_group(rt, group);
    unsigned short id = declaring_class;
    OB_CLASS_ENTRY* e = g ? ob_get_class_entry(rt, &g, &id) : nullptr;
    if (!e || !e->record || !e->protos || routine_index >= e->record->protos)
        return nullptr;
    if (declaring)
        *declaring = g;
    return &e->protos[routine_index];
}

std::string ScriptDefinition::text(unsigned long offset) const
{
    OB_GROUP* g = nullptr;
    if (!proto(&g) || !g->typedefs || !g->typedefs->conpool || offset == 0xFFFF)
        return "";
    const char* t = ob_conpool_text(g->typedefs->conpool, offset);
    return t ? t : "";
}

std::string ScriptDefinition::name() const
{
    const OB_PROTO* p = proto();
    std::string n = p ? text(p->name) : "";
    if (!n.empty() && n[0] == '+')
        n.erase(0, 1);
    return n;
}

long ScriptDefinition::kind(long* out) const
{
    const OB_PROTO* p = proto();
    *out = p && (p->flags & OB_PROTO_EVENT) ? 0 : 1;
    return p ? kOk : kNone;
}

long ScriptDefinition::routine_kind() const
{
    const OB_PROTO* p = proto();
    return p ? p->flags & OB_PROTO_KIND_MASK : -1;
}

bool ScriptDefinition::has_script(unsigned short group_id, unsigned short class_id) const
{
    return ob_does_event_script_exist(runtime(), ob_make_class_hndl(group_id, class_id), vtable_id) != 0;
}

long ScriptDefinition::is_scripted(long* out) const
{
    const OB_PROTO* p = proto();
    *out = 0;
    if (!p)
        return kNone;
    *out = !(p->flags & OB_PROTO_EVENT) || has_script(described_group, described_class) ? 1 : 0;
    return kOk;
}

long ScriptDefinition::is_locally_scripted(long* out) const
{
    const OB_PROTO* p = proto();
    *out = 0;
    if (!p)
        return kNone;
    const bool local = declaring_class == described_class && group == described_group;
    *out = local && (!(p->flags & OB_PROTO_EVENT) || has_script(described_group, described_class)) ? 1 : 0;
    return kOk;
}

long ScriptDefinition::is_locally_defined(long* out) const
{
    const OB_PROTO* p = proto();
    *out = 0;
    if (!p)
        return kNone;
    *out = !(p->flags & OB_PROTO_EVENT) || (declaring_class == described_class && group == described_group) ? 1 : 0;
    return kOk;
}

long ScriptDefinition::access(long* out) const
{
    const OB_PROTO* p = proto();
    *out = p ? access_value((p->flags & OB_PROTO_ACCESS_MASK) >> OB_PROTO_ACCESS_SHIFT) : 0;
    return p ? kOk : kNone;
}

long ScriptDefinition::event_id(long* out) const
{
    const OB_PROTO* p = proto();
    *out = !p || p->event_id == 0xFFFF ? -1 : p->event_id;
    return p ? kOk : kNone;
}

long ScriptDefinition::return_type(TypeDefinition** out)
{
    *out = nullptr;
    OB_GROUP* g = nullptr;
    const OB_PROTO* p = proto(&g);
    if (!p || p->ret_type == 0xFFFF || p->ret_type == kNoType)
        return kNone;
    if (!return_type_) {
        unsigned short type_group = g->id;
        const unsigned short type = resolve_type(runtime(), p->ret_type, &type_group);
        return_type_ = make_type_definition(record, type, type_group, type_group, 0);
    }
    *out = return_type_;
    return kOk;
}

long ScriptDefinition::arguments(const std::vector<VariableDefinition*>** out)
{
    *out = &arguments_;
    OB_GROUP* g = nullptr;
    const OB_PROTO* p = proto(&g);
    if (!p)
        return kNone;
    if (!arguments_built_) {
        arguments_built_ = true;
        const unsigned long count = p->flags & OB_PROTO_ARG_COUNT_MASK;
        for (unsigned long i = 0; i < count; ++i) {
            auto* a = new VariableDefinition(record, 1);
            a->argument_form = true;
            a->kind = kArgument;
            a->group = g->id;
            a->owner_class = declaring_class;
            a->routine = routine_index;
            a->vtable_id = vtable_id;
            a->index = static_cast<unsigned short>(i);
            a->user_defined = g != runtime()->system_group ? 1 : 0;
            arguments_.push_back(a);
        }
    }
    return kOk;
}

long ScriptDefinition::locals(const std::vector<VariableDefinition*>** out)
{
    *out = &locals_;
    OB_GROUP* g = nullptr;
    const OB_PROTO* p = proto(&g);
    if (!p)
        return kNone;
    if (locals_built_)
        return kOk;
    locals_built_ = true;
    obthis* rt = runtime();
    unsigned short id = declaring_class;
    OB_GROUP* defining = g;
    OB_CLASS_ENTRY* e = p->routine_id != OB_NO_INDEX ? ob_get_class_entry(rt, &defining, &id) : nullptr;
    const OB_ROUTINE_REC* routine = e ? ob_fetch_routine(e, p->routine_id, nullptr) : nullptr;
    OB_LOOKUP* table = routine ? routine->locals.lookup : nullptr;
    if (!table)
        return kOk;
    // The arguments come first in the routine's locals; compiler temporaries are named from byte 1
    // and entries of code 1 in flag bits 6-7 are no declared variables.
    const unsigned long arguments = p->flags & OB_PROTO_ARG_COUNT_MASK;
    for (unsigned long i = arguments; i < table->used; ++i) {
        const OB_LOOKUP_ENTRY& entry = table->entries[i];
        const char* name = ob_lookup_entry_name(table, entry);
        if (((entry.flags >> 6) & 3) == 1 || !name || !*name || name[0] == '\x01')
            continue;
        auto* v = new VariableDefinition(record, 1);
        v->init_table(g->id, declaring_class, kLocal, table, static_cast<unsigned short>(i));
        v->routine = routine_index;
        v->vtable_id = vtable_id;
        v->user_defined = g != rt->system_group ? 1 : 0;
        locals_.push_back(v);
    }
    return kOk;
}

// ---- the class's lists ----

OB_CLASS_ENTRY* ClassDefinition::entry(OB_GROUP** g, unsigned short* id)
{
    OB_GROUP* resolved = resolve_group(runtime(), group);
    unsigned short c = type;
    OB_CLASS_ENTRY* e = resolved ? ob_get_class_entry(runtime(), &resolved, &c) : nullptr;
    if (!e || !e->slot || !(e->slot->flags & OB_SLOT_PRESENT) || !e->record)
        return nullptr;
    *g = resolved;
    *id = c;
    return e;
}

long ClassDefinition::variables(const std::vector<VariableDefinition*>** out)
{
    static const std::vector<VariableDefinition*> kEmpty;
    *out = &kEmpty;
    OB_GROUP* g = nullptr;
    unsigned short id = kNoType;
    OB_CLASS_ENTRY* e = entry(&g, &id);
    if (!e)
        return kNone;
    ClassCache& cache = record->caches[e];
    *out = &cache.variables;
    if (cache.variables_built)
        return kOk;
    cache.variables_built = true;
    obthis* rt = runtime();
    // Instance variables, the root's first; a redeclaration takes over the ancestor's definition.
    const std::vector<Link> chain = lineage(rt, g, id);
    for (size_t c = 0; c < chain.size(); ++c) {
        const Link& link = chain[c];
        OB_LOOKUP* l = link.entry->fields.lookup;
        const bool described = c + 1 == chain.size();
        for (unsigned long i = 0; l && i < l->used; ++i) {
            const OB_LOOKUP_ENTRY& f = l->entries[i];
            if (!(f.flags & OB_ENTRY_DECLARED) || !((f.flags & kFlagNotControl) || (f.flags >> 14) != 1 || described))
                continue;
            const char* text = ob_lookup_entry_name(l, f);
            const std::string name = text ? text : "";
            if (f.decl & kDeclRedeclared) {
                for (VariableDefinition* v : cache.variables)
                    if (same_name(v->name(), name)) {
                        v->init_table(link.group->id, link.id, kInstance, l, static_cast<unsigned short>(i));
                        v->overrides = 1;
                        break;
                    }
                continue;
            }
            if (f.type == kNoType)
                continue;
            auto* v = new VariableDefinition(record, 1);
            v->init_table(link.group->id, link.id, kInstance, l, static_cast<unsigned short>(i));
            v->control_candidate = (f.flags & kFlagNotControl) ? 0 : 1;
            v->user_defined = link.group != rt->system_group ? 1 : 0;
            cache.variables.push_back(v);
        }
    }
    // Shared and global variables of the group, for a class not declared within another.
    if (e->record->nested == kNoType && g->shared_symbols && g->shared_symbols->lookup) {
        long status = 0;
        const bool application =
            rt->system_group && ob_is_an_ancestor(rt, g, id, rt->system_group, kApplicationClass, &status) == 1;
        OB_LOOKUP* l = g->shared_symbols->lookup;
        const char* group_name = ob_get_group_name(rt, g->id);
        for (unsigned long i = 0; i < l->used; ++i) {
            const OB_LOOKUP_ENTRY& f = l->entries[i];
            if (!(f.flags & OB_ENTRY_DECLARED) || (((f.flags >> 6) & 3) == 1 && !application))
                continue;
            const char* text = ob_lookup_entry_name(l, f);
            if (!text || text[0] == '\x01' || (group_name && same_name(text, group_name)))
                continue;
            const bool global = ob_glbsym_decl_search(rt, g, text, OB_GLBSYM_VARIABLE) != nullptr;
            if (global && !application)
                continue;
            auto* v = new VariableDefinition(record, 1);
            v->init_table(g->id, id, global ? kGlobal : kShared, l, static_cast<unsigned short>(i));
            v->user_defined = g != rt->system_group ? 1 : 0;
            cache.variables.push_back(v);
        }
    }
    return kOk;
}

long ClassDefinition::scripts(const std::vector<ScriptDefinition*>** out)
{
    static const std::vector<ScriptDefinition*> kEmpty;
    *out = &kEmpty;
    OB_GROUP* g = nullptr;
    unsigned short id = kNoType;
    OB_CLASS_ENTRY* e = entry(&g, &id);
    if (!e)
        return kNone;
    ClassCache& cache = record->caches[e];
    *out = &cache.scripts;
    if (cache.scripts_built)
        return kOk;
    cache.scripts_built = true;
    // Functions, then events; a prototype of a vtable id already placed in its half replaces the
    // earlier one in its place.
    std::vector<ScriptDefinition*> halves[2];
    for (const Link& link : lineage(runtime(), g, id)) {
        for (unsigned short p = 0; link.entry->protos && p < link.entry->record->protos; ++p) {
            const OB_PROTO& proto = link.entry->protos[p];
            std::vector<ScriptDefinition*>& half = halves[(proto.flags & OB_PROTO_EVENT) ? 1 : 0];
            auto* d = new ScriptDefinition(record, link.group->id, link.id, p, proto.vtable_id, g->id, id, 1);
            auto same = std::find_if(half.begin(), half.end(),
                                     [&](ScriptDefinition* s) { return s->vtable_id == proto.vtable_id; });
            if (same != half.end()) {
                delete *same;
                *same = d;
            } else {
                half.push_back(d);
            }
        }
    }
    cache.scripts = halves[0];
    cache.scripts.insert(cache.scripts.end(), halves[1].begin(), halves[1].end());
    return kOk;
}

ScriptDefinition* ClassDefinition::find_matching_function(const char* function, const std::vector<std::string>& texts)
{
    OB_GROUP* g = nullptr;
    unsigned short id = kNoType;
    if (!function || !entry(&g, &id))
        return nullptr;
    obthis* rt = runtime();
    std::vector<ArgumentText> parsed(texts.size());
    std::vector<std::vector<long>> bounds(texts.size());
    std::vector<OB_ARG_DESCRIPT> args(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!parse_argument_text(texts[i], &parsed[i]))
            return nullptr;
        const unsigned short type = ob_resolve_type_name(rt, g, parsed[i].type_name.c_str());
        if (type == kNoType)
            return nullptr;
        for (const auto& [lower, upper] : parsed[i].bounds) {
            bounds[i].push_back(lower);
            bounds[i].push_back(upper);
        }
        OB_ARG_DESCRIPT& a = args[i];
        a.type = type;
        a.group_id = (type & 0xC000) == 0x4000 ? 0 : g->id;
        a.flags = static_cast<unsigned short>((parsed[i].array ? 1 : 0) | (parsed[i].by_reference ? 2 : 0));
        a.dims = static_cast<unsigned long>(parsed[i].bounds.size());
        a.bounds = bounds[i].empty() ? nullptr : bounds[i].data();
    }
    OB_GROUP* found_group = g;
    unsigned short found_class = id;
    unsigned long status = 0;
    unsigned short proto_index = 0xFFFF, vtable = 0xFFFF;
    if (!ob_type_proto_search(rt, &found_group, &found_class, function, 0, 0, 0, args.empty() ? nullptr : args.data(),
                              static_cast<unsigned long>(args.size()), &status, &proto_index, &vtable))
        return nullptr;
    const std::vector<ScriptDefinition*>* list = nullptr;
    scripts(&list);
    for (ScriptDefinition* d : *list)
        if (d->routine_index == proto_index && d->vtable_id == vtable && d->group == g->id)
            return d;
    return nullptr;
}

}  // namespace qw::reflection
