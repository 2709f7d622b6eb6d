// The diagnostic dumps of a compiled group and of one routine, written line by line to the
// session's trace channel (levels 43 to 45), for developers of the platform and its tools: global,
// shared and type symbol tables, constant pools with their typed items and a hex dump, and per
// class its counts, instance image, fields, modules, prototypes and routines with their p-code.
// Everything is read defensively: a text offset outside its pool prints "<bad offset N>", and a
// walk stops at the end of its data. Relies on the object manager's records, the opcode table and the trace
// channel.
#include "diagnostics/ide/ide.h"

#include "interpreter/interpreter.h"
#include "values/values.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kGroup = OB_DUMP_LEVEL_GROUP, kClasses = OB_DUMP_LEVEL_CLASSES, kBodies = OB_DUMP_LEVEL_BODIES;
constexpr size_t kLineMax = 255;  // the class and prototype lines are cut to this

const char* const kReferenceKinds[] = {"Direct reference", "Global reference", "Argument reference",
                                       "Argument reference (read-only)"};
const char* const kEntryKinds[] = {"Class", "Enum", "Init_Source", "Indirect", "Var_Block", "Inherited"};
const char* const kImageTypes[] = {nullptr, "INT",  "LONG",     "FLOAT",  "DOUBLE", "DEC",   "STRING",
                                   "BOOL",  "ANY",  "UINT",     "ULONG",  "BINARY", "DATE",  "TIME",
                                   "DATETIME", "CURSOR", "PROC", "BASIC", "CHAR", "HANDLE", "LONGLONG"};

const char* glbsym_kind_text(unsigned kind)
{
    static const char* const kinds[] = {"variable", "class", "function"};
    return kind < 3 ? kinds[kind] : "<unknown>";
}

const char* entry_kind_text(unsigned kind) { return kind < 6 ? kEntryKinds[kind] : "<UNKNOWN!!!!>"; }

uint32_t u32_at(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16_at(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

class Dump {
public:
    explicit Dump(obthis* s) : s_(s) {}

    bool on(int level) const { return s_ && s_->trace && sh_dbg_query(s_->trace, level); }
    void line(int level, const char* format, ...)
    {
        if (!on(level))
            return;
        char text[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        _sh_dbg_out(level, "%s", text);
    }
    void in() { sh_dbg_start_indent(s_->trace); }
    void out() { sh_dbg_end_indent(s_->trace); }

    void pool(const OB_CONPOOL* pool, const char* title, int level);
    void routine_body(const OB_ROUTINE_REC* r, int level);
    void lookup(const OB_SYMBLOCK* block, const char* pool_title, const char* id_word, int level);
    void group(OB_GROUP* g);
    void class_entry(OB_GROUP* g, OB_CLASS_ENTRY& e);

    obthis* s_;

private:
    void items(const OB_CONPOOL* pool, const OB_CONPOOL_MAP& map, int level);
    void hex(const OB_CONPOOL* pool, int level);
};

// A text of the pool at an offset. An offset outside the pool, or a text that does not end
// inside it, prints as "<bad offset N>" and the dump goes on; no pool at all prints "<?>".
const char* text_of(const OB_CONPOOL* pool, unsigned long offset)
{
    if (!pool)
        return "<?>";
    if (const char* t = ob_conpool_text(pool, offset))
        return t;
    // A few lines name two texts: each bad one gets a buffer of its own.
    thread_local char bad[4][32];
    thread_local unsigned next = 0;
    char* out = bad[next++ % 4];
    snprintf(out, sizeof bad[0], "<bad offset %lu>", offset & OB_CONST_OFFSET_MASK);
    return out;
}

void Dump::items(const OB_CONPOOL* pool, const OB_CONPOOL_MAP& map, int level)
{
    unsigned long off = map.offset & 0x7FFFFFFFu;
    for (unsigned i = 0; i < map.count && off < pool->size; ++i) {
        const unsigned char* p = pool->data + off;
        const unsigned long room = pool->size - off;
        const int at = static_cast<int>(off);
        unsigned long size = map.type < OB_MAP_TYPE_COUNT ? ob_conpool_item_size(map.type, p, room) : 0;
        if (!size && map.type != 14 && map.type != 15)
            return;  // an item that does not fit: the rest is not read
        switch (map.type) {
        case 0:
            line(level, "offset: %d value: %s\n", at, reinterpret_cast<const char*>(p));
            break;
        case 1:
            line(level, "offset: %d value: %d\n", at, static_cast<int16_t>(u16_at(p)));
            break;
        case 2:
            line(level, "offset: %d value: %ld\n", at, static_cast<long>(static_cast<int32_t>(u32_at(p))));
            break;
        case 3: {
            float f;
            memcpy(&f, p, 4);
            line(level, "offset: %d value: %f\n", at, f);
            break;
        }
        case 4: {
            double d;
            memcpy(&d, p, 8);
            line(level, "offset: %d value: %f\n", at, d);
            break;
        }
        case 5: {
            PSH_DEC dec;
            memcpy(&dec, p, sizeof dec);
            char text[64] = "";
            ConvDecimalToAscii(text, &dec);
            line(level, "offset: %d, size: %d, value: %s\n", at, 16, text);
            break;
        }
        case 6: {
            PSH_TIME t;
            memcpy(&t, p, sizeof t);
            line(level, "offset: %d, size: %d, time: %d-%d-%d-%d-%d-%d\n", at, 12, t.year + 1900, t.month, t.day,
                 t.hour, t.minute, t.second);
            break;
        }
        case 7: {
            const uint32_t name = u32_at(p), array = u32_at(p + 4);
            if (name != 0xFFFF && array != 0xFFFF)
                line(level, "offset: %d, size: %d, name: %s, is an array\n", at, 12, text_of(pool, name));
            else if (name != 0xFFFF)
                line(level, "offset: %d, size: %d, name: %s\n", at, 12, text_of(pool, name));
            else if (array != 0xFFFF)
                line(level, "offset: %d, size: %d, is an array\n", at, 12);
            else
                line(level, "offset: %d, size: %d\n", at, 12);
            break;
        }
        case 8: {
            const unsigned dims = qw::types::arraydef_dimensions(p);
            line(level, "offset: %d, size: %d, no. of dimensions: %d\n", at,
                 static_cast<int>(qw::types::arraydef_size_for(dims)), dims);
            break;
        }
        case 12: {
            const uint32_t name = u32_at(p);
            if (name == 0xFFFF)
                line(level, "offset: %d, size: %d, id: %d\n", at, 8, u16_at(p + 4));
            else
                line(level, "offset: %d, size: %d, name: %s\n", at, 8, text_of(pool, name));
            break;
        }
        case 13: {
            const uint32_t name = u32_at(p + 4);
            if (name != 0xFFFF)
                line(level, "offset: %d, size: %d, name: %s\n", at, 8, text_of(pool, name));
            break;
        }
        case 14:
        case 15:
            size = 0;
            break;
        case 16: {
            const uint32_t name = u32_at(p);
            if (name == 0xFFFF || u16_at(p + 4) != 0)
                line(level, "offset: %d, size: %d\n", at, 8);
            else
                line(level, "offset: %d, size: %d, argument name: %s\n", at, 8, text_of(pool, name));
            break;
        }
        case 18: {
            const uint32_t name = u32_at(p);
            if (name != 0xFFFF)
                line(level, "offset: %d, size: %d, name: %s\n", at, 8, text_of(pool, name));
            break;
        }
        case 23: {
            long long v;
            memcpy(&v, p, 8);
            line(level, "offset: %d value: %lld\n", at, v);
            break;
        }
        case 22:
            break;
        default:  // sized records: DB statements and variables, p-code headers, templates, array data
            line(level, "offset: %d, size: %d\n", at, static_cast<int>(size));
            break;
        }
        if (!size)
            return;
        off += size;
    }
}

void Dump::hex(const OB_CONPOOL* pool, int level)
{
    for (unsigned long start = 0; start < pool->size; start += 8) {
        const unsigned long n = pool->size - start < 8 ? pool->size - start : 8;
        char text[128];
        memset(text, ' ', sizeof text);
        for (unsigned long j = 0; j < n; ++j) {
            const unsigned char b = pool->data[start + j];
            static const char digits[] = "0123456789abcdef";
            text[3 * j] = digits[b >> 4];
            text[3 * j + 1] = digits[b & 15];
            text[24 + 2 * j] = (b == 0 || b == '\t' || b == '\n' || b == '\r') ? '.' : static_cast<char>(b);
        }
        text[23] = '\t';
        text[24 + 2 * n] = '\0';
        line(level, "%4i: %s\n", static_cast<int>(start), text);
    }
}

void Dump::pool(const OB_CONPOOL* pool, const char* title, int level)
{
    line(level, "****** %s ******\n", title);
    if (!pool)
        return;
    for (unsigned long m = 0; m < pool->map_count; ++m) {
        const OB_CONPOOL_MAP& map = pool->maps[m];
        const char* name = map.type < OB_MAP_TYPE_COUNT ? ob_map_type_info(map.type).name : "<?>";
        line(level, "-- %s, %d items --\n", name, map.count);
        items(pool, map, level);
    }
    hex(pool, level);
}

void Dump::lookup(const OB_SYMBLOCK* block, const char* pool_title, const char* id_word, int level)
{
    const OB_LOOKUP* l = block ? block->lookup : nullptr;
    for (unsigned long i = 0; l && l->entries && i < l->used; ++i) {
        const OB_LOOKUP_ENTRY& e = l->entries[i];
        const char* name = text_of(block->conpool, e.name);
        const unsigned kind = (e.flags >> 6) & 3u;
        if (!id_word)
            line(level, "%s to %s\n", kReferenceKinds[kind], name);
        else if (kind == 0)
            line(level, "%s to %s, %s: %d\n", kReferenceKinds[0], name, id_word,
                 static_cast<int>(ob_looksym_reference(s_, const_cast<OB_SYMBLOCK*>(block), name)));
        else
            line(level, "Wrong symbol type\n");
    }
    if (block) {
        in();
        pool(block->conpool, pool_title, level);
        out();
    }
}

void Dump::routine_body(const OB_ROUTINE_REC* r, int level)
{
    line(level, "****** Routine Symbol Table ******\n");
    lookup(&r->locals, "Routine symbel table constant pool", nullptr, level);
    pool(r->conpool, "Routine Local Constant Pool", level);
    const OB_PCODE_BLK* b = r->pcode;
    line(level, "Line Table: (%d)\n", b ? b->line_count : 0);
    in();
    for (unsigned i = 0; b && b->lines && i < b->line_count; ++i)
        line(level, "Line %d @%03u\n", b->lines[i].line, b->lines[i].offset);
    out();
    line(level, "Max Stack %u.\n", b ? b->stack_depth : 0);
    const unsigned long length = b && b->code ? b->code_length : 0;
    for (unsigned long at = 0; at + 2 <= length;) {
        const unsigned opcode = b->code[at / 2];
        if (opcode > 546) {
            line(level, "(dumpRoutine) bad opcode: %u at offset: %u.\n", opcode, static_cast<unsigned>(at));
            return;
        }
        const char* name = rt_pcode_name_index(opcode);
        const long count = rt_semfun_args_index(opcode);
        if (count > 0 && at + 2 + 2 * static_cast<unsigned long>(count) > length) {
            // The operands run past the block: the listing ends here, as at an unknown opcode.
            line(level, "(dumpRoutine) bad opcode: %u at offset: %u.\n", opcode, static_cast<unsigned>(at));
            return;
        }
        unsigned ops[5] = {};
        for (long k = 0; k < count && k < 5; ++k)
            ops[k] = b->code[at / 2 + 1 + k];
        const unsigned off = static_cast<unsigned>(at);
        switch (count) {
        case 0: line(level, "@%03u (%s), opcode: %u\n", off, name, opcode); break;
        case 1: line(level, "@%03u (%s %d), opcode: %u\n", off, name, ops[0], opcode); break;
        case 2: line(level, "@%03u (%s %d %d), opcode: %u\n", off, name, ops[0], ops[1], opcode); break;
        case 3: line(level, "@%03u (%s %d %d %d), opcode: %u\n", off, name, ops[0], ops[1], ops[2], opcode); break;
        case 4:
            line(level, "@%03u (%s %d %d %d %d), opcode: %u\n", off, name, ops[0], ops[1], ops[2], ops[3], opcode);
            break;
        case 5:
            line(level, "@%03u (%s %d %d %d %d %d), opcode: %u\n", off, name, ops[0], ops[1], ops[2], ops[3], ops[4],
                 opcode);
            break;
        default: line(level, "@%u\t(%s Invalid args), opcode: %u\n", off, name, opcode); break;
        }
        at += 2 + 2 * static_cast<unsigned long>(count < 0 ? 0 : count);
    }
}

// The name of a class entry: its class-slot lookup entry.
const char* class_name(const OB_GROUP* g, const OB_CLASS_ENTRY& e)
{
    const OB_TYPEDEF* t = g ? g->typedefs : nullptr;
    const OB_LOOKUP* l = t ? t->slot_lookup.lookup : nullptr;
    const unsigned slot = e.slot ? e.slot->class_id & OB_CLASS_SLOT_MASK : 0xFFFFu;
    return l && slot < l->used ? text_of(t->slot_lookup.conpool, l->entries[slot].name) : "<?>";
}

// Appends while the line stays within its limit.
void append(std::string& line, const std::string& part)
{
    if (line.size() + part.size() <= kLineMax)
        line += part;
}

std::string printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void Dump::class_entry(OB_GROUP* g, OB_CLASS_ENTRY& e)
{
    const OB_CLASS_RECORD& r = *e.record;
    const OB_CONPOOL* names = g->typedefs->conpool;
    std::string head = std::string("Class ") + class_name(g, e) + " ";
    append(head, printed(" Super(%x) Nested(%x) ", r.super, r.nested));
    if (e.slot->flags & OB_SLOT_AUTOINSTANTIATE)
        append(head, "Autoinstantiate");
    line(kClasses, "%s\n", head.substr(0, kLineMax).c_str());
    in();
    line(kClasses, "Num instance Image\t: %d\n", r.image_items);
    line(kClasses, "Num vtab routs\t\t: %d\n", r.vtable_rows);
    line(kClasses, "Num prototypes\t\t: %d\n", r.protos);
    line(kClasses, "Num functions\t\t: %d\n", r.function_protos);
    line(kClasses, "Num events\t\t\t: %d\n", r.event_protos);
    line(kClasses, "****** Instance Image ******\n");
    in();
    for (unsigned i = 0; e.image && i < r.image_items; ++i) {
        const unsigned type = e.image[i].type;
        line(kClasses, "%i: %s\n", static_cast<int>(i), type >= 1 && type <= 20 ? kImageTypes[type] : "CLASS");
    }
    out();
    line(kClasses, "****** Fields ******\n");
    in();
    lookup(&e.fields, "Field symbol table constant pool", "field id", kClasses);
    out();
    line(kClasses, "****** Modules ******\n");
    in();
    lookup(&e.modules, "Module symbol table constant pool", "module id", kClasses);
    out();
    line(kClasses, "****** Prototypes ******\n");
    in();
    if (!r.protos || !e.protos)
        line(kClasses, "<none>\n");
    for (unsigned i = 0; e.protos && i < r.protos; ++i) {
        const OB_PROTO& p = e.protos[i];
        std::string text = text_of(names, p.name);
        append(text, p.alias == 0xFFFF ? std::string(" ") : printed("(%s) ", text_of(names, p.alias)));
        switch ((p.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT) {
        case 0: append(text, printed("RoutId(%d) ", p.routine_id == 0xFFFF ? 65535 : p.routine_id & 0x7FFF)); break;
        case 2: append(text, printed("Dll(%s) ", text_of(names, p.library))); break;
        case 3: append(text, printed("System(%d) ", p.sysfunc)); break;
        case 4: append(text, "Rpc "); break;
        case 5: append(text, printed("SysDll(%s) ", text_of(names, p.library))); break;
        case 6: append(text, printed("Mtpp(%s) ", text_of(names, p.library))); break;
        default: break;
        }
        const int args = p.flags & OB_PROTO_ARG_COUNT_MASK;
        if (p.flags & OB_PROTO_EVENT)
            append(text, printed("vtab(%d) mod(%d) proto(%d) args(%d) eventID(%d) ", p.vtable_id, p.module_id, i,
                                 args, p.event_id));
        else
            append(text, printed("vtab(%d) mod(%d) proto(%d) args(%d) ", p.vtable_id, p.module_id, i, args));
        if (p.flags2 & 0x01)
            append(text, "Obsolete ");
        if (p.flags2 & 0x02)
            append(text, "Local ");
        if (p.flags2 & 0x08)
            append(text, "External ");
        append(text, text_of(g->typedefs->arg_pool, p.signature));
        line(kClasses, "%s\n", text.c_str());
    }
    out();
    line(kClasses, "****** Routines ******\n");
    in();
    const OB_ROUTLIST* list = e.routines;
    if (!list || !list->used)
        line(kClasses, "<none>\n");
    for (unsigned long i = 0; list && list->records && i < list->used; ++i) {
        const OB_ROUTINE_REC& rec = list->records[i];
        if (!rec.header || rec.header->state != 1)
            continue;
        const unsigned proto = rec.header->proto;
        const OB_PROTO* p = e.protos && proto < r.protos ? &e.protos[proto] : nullptr;
        line(kClasses, "%s routId(%d) protoId(%d) modId(%d)\n", p ? text_of(names, p->name) : "<?>",
             static_cast<int>(i), proto, p ? p->module_id : 0xFFFF);
        if (on(kBodies)) {
            in();
            in();
            line(kBodies, "Source code:\n");
            line(kBodies, "%s\n", rec.source_length && rec.source ? rec.source : "Empty");
            routine_body(&rec, kBodies);
            out();
            out();
        }
    }
    out();
    out();
}

void Dump::group(OB_GROUP* g)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s_, g->id);
    const char* entry = e && e->entry_name ? e->entry_name : g->entry_name ? g->entry_name : "<?>";
    const char* library = ob_get_group_lib(s_, g->id);
    line(kGroup, "Group %s(%s): %d\n", entry, library ? library : "<?>", g->id);
    in();
    if (on(kClasses)) {
        line(kGroup, "****** Global Symbols ******\n");
        for (unsigned long i = 0; g->glbsym && i < g->glbsym->count; ++i) {
            const OB_GLBSYM& sym = g->glbsym->records[i];
            line(kGroup, "%s %s %s\n", ob_glbsym_mark(sym) ? "Global Declaration of" : "Global Reference to",
                 glbsym_kind_text(ob_glbsym_kind(sym)), text_of(g->conpool, sym.name));
        }
        line(kGroup, "****** Shared Symbol Table ******\n");
        lookup(g->shared_symbols, "Shared symbel table constant pool", nullptr, kGroup);
        pool(g->conpool, "group constant pool", kGroup);
        OB_TYPEDEF* t = g->typedefs;
        const OB_LOOKUP* slots = t ? t->slot_lookup.lookup : nullptr;
        line(kGroup, "****** Type symbol table ******\n");
        if (!slots || !slots->used)
            line(kClasses, "<none>\n");
        for (unsigned long i = 0; slots && slots->entries && i < slots->used; ++i) {
            const OB_LOOKUP_ENTRY& le = slots->entries[i];
            if (!(le.flags & 0x0100))
                continue;
            const unsigned ref = (le.flags >> 6) & 3u;
            const char* name = text_of(t->slot_lookup.conpool, le.name);
            if (ref == 1) {
                const OB_GLBSYM* sym =
                    g->glbsym && le.data < g->glbsym->count ? &g->glbsym->records[le.data] : nullptr;
                line(kGroup, "(%04x)* Indirect through %d for %s %s\n", static_cast<unsigned>(i | 0x8000),
                     static_cast<int>(le.data), sym ? glbsym_kind_text(ob_glbsym_kind(*sym)) : "<unknown>",
                     sym ? text_of(g->conpool, sym->name) : name);
            } else if (ref != 3) {
                const OB_CLASS_ENTRY* ce =
                    le.data < t->descript.slots_used ? &t->descript.entries[le.data] : nullptr;
                if (ce && ce->slot && (ce->slot->flags & OB_SLOT_PRESENT))
                    line(kGroup, "(%x)  %s %s\n", ce->slot->class_id, name, entry_kind_text(ob_slot_kind(*ce->slot)));
                else
                    line(kGroup, "(%04x) Unused class entry.\n", static_cast<unsigned>(i));
            }
        }
        pool(t ? t->conpool : nullptr, "typedef constant pool", kGroup);
        const OB_CONPOOL* args = t ? t->arg_pool : nullptr;
        line(kGroup, "****** %s ******\n", "typedef argument constant pool");
        for (unsigned long m = 0; args && m < args->map_count; ++m) {
            const OB_CONPOOL_MAP& map = args->maps[m];
            line(kGroup, "-- %s, %d items --\n", map.type == 7 ? "function argument" : "wrong item type", map.count);
            if (map.type != 7)
                continue;
            unsigned long off = map.offset & 0x7FFFFFFFu;
            for (unsigned k = 0; k < map.count && off + 12 <= args->size; ++k, off += 12) {
                const unsigned char* p = args->data + off;
                const char* name = text_of(t->conpool, u32_at(p));
                const uint32_t array = u32_at(p + 4);
                const unsigned char* def = array != 0xFFFF && array && t->conpool && array + 2 <= t->conpool->size
                                               ? t->conpool->data + array
                                               : nullptr;
                if (def)
                    line(kGroup, "offset: %d, size: %d, name: %s, %d dimension array\n", static_cast<int>(off), 12,
                         name, static_cast<int>(qw::types::arraydef_dimensions(def)));
                else
                    line(kGroup, "offset: %d, size: %d, name: %s\n", static_cast<int>(off), 12, name);
            }
        }
        line(kGroup, "****** Type details ******\n");
        if (!t || !t->descript.slots_used)
            line(kClasses, "<none>\n");
        for (unsigned long i = 0; t && i < t->descript.slots_used; ++i) {
            OB_CLASS_ENTRY& ce = t->descript.entries[i];
            if (!ce.slot || !(ce.slot->flags & OB_SLOT_PRESENT))
                continue;
            const unsigned kind = ob_slot_kind(*ce.slot);
            if (kind == OB_SLOT_CLASS && ce.record)
                class_entry(g, ce);
            else if (kind >= 1 && kind <= 5)
                line(kGroup, "%s %s\n", entry_kind_text(kind), class_name(g, ce));
        }
    }
    out();
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_dump_group(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !s->trace || !group)
            return;
        sh_dbg_set_this(s->trace);
        Dump(s).group(group);
    } catch (...) {
    }
}

void QWAPI ob_dump_routine(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, OB_PROTO* proto,
                           OB_ROUTINE_REC* routine, long level)
{
    try {
        if (!s || !s->trace || !group || !entry)
            return;
        sh_dbg_set_this(s->trace);
        Dump d(s);
        const int l = static_cast<int>(level);
        const char* kind = proto && (proto->flags & OB_PROTO_EVENT) ? "Event" : "Function";
        const char* name = proto && group->typedefs ? text_of(group->typedefs->conpool, proto->name) : "<?>";
        const char* cls = class_name(group, *entry);
        d.line(l, "%s %s::%s()\n", kind, cls, name);
        d.in();
        d.line(l, "Source code:\n");
        if (!routine) {
            d.line(l, "Empty\n");
            d.line(l, "No routine body.\n");
        } else {
            d.line(l, "%s\n", routine->source_length && routine->source ? routine->source : "Empty");
            d.routine_body(routine, l);
        }
        d.out();
        d.line(l, "End of %s %s::%s()\n", kind, cls, name);
    } catch (...) {
    }
}

int QWAPI ob_extern_dump_group(obthis* s, unsigned long argument_count)
{
    try {
        if (!s)
            return 1;
        int is_null = 0;
        const char* arg = static_cast<const char*>(ot_get_valptr_arg(s, &is_null));
        const std::string name = arg && !is_null ? arg : "";
        long detail = 0;
        if (argument_count > 1)
            detail = ot_get_longarg(s, &is_null);
        if (s->trace) {
            sh_dbg_set(s->trace, kGroup);
            if (detail >= 1)
                sh_dbg_set(s->trace, kClasses);
            if (detail >= 2)
                sh_dbg_set(s->trace, kBodies);
        }
        if (OB_GROUP* g = name.empty() ? nullptr : ob_loader_get_group(s, name.c_str()))
            ob_dump_group(s, g);
        if (s->trace) {
            sh_dbg_del(s->trace, kGroup);
            sh_dbg_del(s->trace, kBodies);
            sh_dbg_del(s->trace, kClasses);
        }
        OT_DATA_NODE result = {0, 0x1D00, 2};
        ot_set_return_val(s, &result);
        return 1;
    } catch (...) {
        return 1;
    }
}

QW_EXTERN_C_END
