/* The dot notation of scripts over a grid: the object storage records that the script-side grid
 * sub-objects (class rfobject) hold in pointer field 1, and the six routines of that class. A read
 * of a property is Describe of "<record name>.<name>", a write the Modify statement
 * "<record name>.<name> = <value>" with the value written as the syntax writes it, so a script's
 * value can only ever be a value, never a further statement. A name that leads further (an object
 * of the grid, the object collection, the rows, an attribute prefix such as font) answers a further
 * sub-object. A column object indexed by a row (emp_name[2]) is the item of that row, read and
 * written as a value of the column's type through the item rows grid/data fills in the hook table.
 * Relies on Describe, Modify and the attribute tables of the model, on the session's
 * argument interface and runtime errors, and on the local objects for the script-side objects. */
#include <stdio.h>
#include <string.h>
#include "foundation/foundation.h"
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"

namespace {

/* Runtime errors of the dot notation (texts in the interpreter's message table). */
constexpr long kErrNameNotFound = 20536;
constexpr long kErrTypeMismatch = 20537;
constexpr long kErrAccess = 20539;
/* The system class of the grid sub-objects and the field that holds their record. */
constexpr unsigned short kRfObjectClass = 16521;
constexpr unsigned long kRecordField = 1;

/* Statements and requests built from a name are at most this long; longer names fail. */
constexpr size_t kTextMax = 4096;

char* heapCopy(const char* text)
{
    return qwstg_strdup_malloc(text ? text : "");
}

} // namespace

RF_OBJECT_STORAGE* rfNewObjectStorage(RF_INSTANCE* inst, unsigned kind, RF_GOB* object, const char* name)
{
    auto* r = static_cast<RF_OBJECT_STORAGE*>(QwHeap_calloc(1, sizeof(RF_OBJECT_STORAGE)));
    if (!r)
        return nullptr;
    r->hwnd = inst->hwnd;
    r->instance = inst->hwnd ? nullptr : inst;
    r->kind = static_cast<uint16_t>(kind);
    r->object = object;
    if (!(r->name = heapCopy(name))) {
        QwHeap_free(r);
        return nullptr;
    }
    return r;
}

namespace {

RF_OBJECT_STORAGE* newRecord(RF_INSTANCE* inst, unsigned kind, RF_GOB* object, const char* name)
{
    return rfNewObjectStorage(inst, kind, object, name);
}

void freeRecord(RF_OBJECT_STORAGE* r)
{
    if (!r)
        return;
    QwHeap_free(r->name);
    QwHeap_free(r);
}

/* The grid of a record: its instance while it lives, or the grid of its window. */
RF_INSTANCE* gridOf(const RF_OBJECT_STORAGE* r)
{
    if (!r)
        return nullptr;
    if (r->hwnd)
        return rfInstanceOfWindow(r->hwnd);
    return rfIsInstance(r->instance) && r->instance->definition ? r->instance : nullptr;
}

/* The name statements know an object by: its own, or "#" and its column for a nameless column. */
void objectName(RF_GOB* g, char* out, size_t size)
{
    if (g->name && *g->name)
        snprintf(out, size, "%s", g->name);
    else if (g->kind == RF_KIND_COLUMN)
        snprintf(out, size, "#%d", static_cast<int>(static_cast<RF_GOB_COLUMN*>(g->part)->column));
    else
        snprintf(out, size, "#%d", static_cast<int>(g->band_number));
}

/* A new script-side sub-object holding a new record; null when either cannot be made. */
OB_RTINST* newScriptObject(obthis* s, RF_INSTANCE* inst, unsigned kind, RF_GOB* object, const char* name)
{
    OB_RTINST* o = nullptr;
    if (!s || ob_instantiate_system_object(s, kRfObjectClass, &o) != 0 || !o)
        return nullptr;
    RF_OBJECT_STORAGE* r = newRecord(inst, kind, object, name);
    if (!r) {
        ob_destroy_rtinst(s, o);
        return nullptr;
    }
    ob_set_ptr_field(s, o, kRecordField, r);
    return o;
}

/* The record of the running sub-object (null when it holds none). */
RF_OBJECT_STORAGE* currentRecord(obthis* s)
{
    return s && s->instance ? static_cast<RF_OBJECT_STORAGE*>(ob_get_ptr_field(s, s->instance, kRecordField)) : nullptr;
}

/* 1 when some attribute of the block (or of its sub-blocks) lies below the dotted prefix. */
bool hasPrefix(const rfmodel::AttrBlock& block, const char* prefix)
{
    size_t n = strlen(prefix);
    for (unsigned i = 0; i < block.count; i++) {
        const rfmodel::AttrDesc& d = block.attrs[i];
        size_t m = strlen(d.name);
        if (m > n && strncmp(d.name, prefix, n) == 0)
            return true;
        if (d.sub && m <= n && d.name[m - 1] == '.' && strncmp(prefix, d.name, m) == 0 &&
            (m == n || hasPrefix(*d.sub, prefix + m)))
            return true;
    }
    return false;
}

/* The grid's properties that lead further without being a table block of the model. */
bool rowframePrefix(const char* path)
{
    static const char* const kPrefixes[] = {"table", "table.data", "export", "import", "export.xml", "export.pdf",
                                            "import.xml", "crosstab", "print.preview", "syntax", "help", "help.typeid"};
    for (const char* p : kPrefixes)
        if (_stricmp(path, p) == 0)
            return true;
    char dotted[RF_NAME_MAX * 2 + 2];
    snprintf(dotted, sizeof dotted, "%s.", path);
    fjstrlwr(dotted);
    return hasPrefix(rfmodel::kRowframeBlock, dotted);
}

/* Whether path (relative to the object) is an attribute prefix of the object. */
bool objectPrefix(RF_GOB* g, const char* path)
{
    rfmodel::ObjectKind k{};
    if (!rfmodel::objectKindOf(g->kind, &k))
        return false;
    char dotted[RF_NAME_MAX * 2 + 2];
    snprintf(dotted, sizeof dotted, "%s.", path);
    fjstrlwr(dotted);
    return (k.part && hasPrefix(*k.part, dotted)) || (k.common && hasPrefix(rfmodel::kObjectBlock, dotted));
}

RF_GOB* objectNamed(RF_INSTANCE* inst, const char* name)
{
    char lower[RF_NAME_MAX + 2];
    snprintf(lower, sizeof lower, "%s", name);
    fjstrlwr(lower);
    if (!inst->name_index)
        return nullptr;
    auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, lower));
    return e ? e->object : nullptr;
}

long raise(obthis* s, long id, const char* name)
{
    _rt_formatted_error(s, id, name ? name : "");
    return 0;
}

long returnString(obthis* s, const char* text)
{
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(ob_dup_string(s, text)), OT_FLAGS_APART, OT_TYPE_STRING};
    ot_set_return_val(s, &node);
    return 1;
}

long returnObject(obthis* s, OB_RTINST* o)
{
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, kRfObjectClass};
    ot_set_return_val(s, &node);
    return 1;
}

/* The text of the name argument (null for none or null). */
const char* nameArgument(obthis* s)
{
    OT_DATA_NODE* n = ot_get_next_evaled_arg(s);
    if (!n || ot_node_is_null(n) || n->type != OT_TYPE_STRING)
        return nullptr;
    return ot_get_string_value(s, n);
}

/* The sub-object a name leads to from a record: a further rfobject, or null with *leads false
 * when the name is a plain property. *leads true with a null answer: it could not be made. */
OB_RTINST* subObject(obthis* s, RF_INSTANCE* inst, const RF_OBJECT_STORAGE* r, const char* name, bool* leads)
{
    *leads = true;
    if (r->kind == RF_OSK_GRID || r->kind == RF_OSK_OBJECTS) {
        if (r->kind == RF_OSK_GRID && _stricmp(name, "object") == 0)
            return newScriptObject(s, inst, RF_OSK_OBJECTS, nullptr, "object");
        if (_stricmp(name, "data") == 0)
            return newScriptObject(s, inst, RF_OSK_DATA, nullptr, "data");
        if (r->kind == RF_OSK_OBJECTS && _stricmp(name, "rowframe") == 0)
            return newScriptObject(s, inst, RF_OSK_GRID, nullptr, "rowframe");
        if (RF_GOB* g = objectNamed(inst, name)) {
            OB_RTINST* o = rfObjectVmInstance(inst, g);
            return o;
        }
    }
    *leads = false;
    return nullptr;
}

/* The further object of an attribute prefix, as subObject answers. */
OB_RTINST* prefixObject(obthis* s, RF_INSTANCE* inst, const RF_OBJECT_STORAGE* r, const char* name, bool* leads)
{
    *leads = true;
    char path[kTextMax];
    if (r->kind == RF_OSK_GRID) {
        if (rowframePrefix(name)) {
            snprintf(path, sizeof path, "rowframe.%s", name);
            return newScriptObject(s, inst, RF_OSK_PATH, nullptr, path);
        }
        *leads = false;
        return nullptr;
    }
    if (r->kind == RF_OSK_OBJECT || (r->kind == RF_OSK_PATH && r->object)) {
        /* the path below the object: what follows its name in the record's name */
        const char* below = strchr(r->name, '.');
        snprintf(path, sizeof path, "%s%s%s", below ? below + 1 : "", below ? "." : "", name);
        if (r->object && objectPrefix(r->object, path)) {
            snprintf(path, sizeof path, "%s.%s", r->name, name);
            return newScriptObject(s, inst, RF_OSK_PATH, r->object, path);
        }
    } else if (r->kind == RF_OSK_PATH) {
        snprintf(path, sizeof path, "%s.%s", r->name + 9, name); /* after "rowframe." */
        if (rowframePrefix(path)) {
            snprintf(path, sizeof path, "%s.%s", r->name, name);
            return newScriptObject(s, inst, RF_OSK_PATH, nullptr, path);
        }
    }
    *leads = false;
    return nullptr;
}

/* The column object a name denotes from the grid or its object collection, for <column>[row];
 * null when it names none. */
RF_GOB* indexedColumn(RF_INSTANCE* inst, const RF_OBJECT_STORAGE* r, const char* name)
{
    if (r->kind != RF_OSK_GRID && r->kind != RF_OSK_OBJECTS)
        return nullptr;
    RF_GOB* g = objectNamed(inst, name);
    return g && g->kind == RF_KIND_COLUMN ? g : nullptr;
}

int columnOf(RF_GOB* g) { return static_cast<int>(static_cast<RF_GOB_COLUMN*>(g->part)->column); }

/* A row index of the script: rows count from 1; 0 would be the current row of the item workers. */
bool rowIndex(unsigned long index, int null) { return !null && index >= 1 && index <= 0x7FFFFFFFul; }

/* The reading routines: the property name (with "(index)" for an item) answered by Describe. */
long getProperty(obthis* s, bool item)
{
    RF_OBJECT_STORAGE* r = currentRecord(s);
    const char* name = nameArgument(s);
    int null = 0;
    unsigned long index = item ? ot_get_ulongarg(s, &null) : 0;
    if (!item)
        ot_get_next_evaled_arg(s); /* the second argument says nothing the answer depends on */
    RF_INSTANCE* inst = gridOf(r);
    if (!name || !inst || strlen(name) > RF_NAME_MAX * 2)
        return raise(s, kErrAccess, name);
    if (r->kind == RF_OSK_DATA)
        return raise(s, kErrAccess, name); /* whole rows and columns of data: not reachable here */
    if (RF_GOB* column = item ? indexedColumn(inst, r, name) : nullptr) {
        /* <column>[row]: the item of that primary row, typed as its column */
        const auto get = rfModelHooks().get_item;
        if (!rowIndex(index, null) || !get || !get(inst, s, static_cast<long>(index), columnOf(column)))
            return raise(s, kErrAccess, name);
        return 1;
    }
    if (!item) {
        bool leads = false;
        OB_RTINST* o = subObject(s, inst, r, name, &leads);
        if (leads)
            return o ? returnObject(s, o) : raise(s, kErrAccess, name);
    }
    if (r->kind == RF_OSK_OBJECTS)
        return raise(s, kErrNameNotFound, name);
    char request[kTextMax];
    if (item)
        snprintf(request, sizeof request, "%s.%s(%lu)", r->name, name, index);
    else
        snprintf(request, sizeof request, "%s.%s", r->name, name);
    char* answer = rfDescribeGrid(inst, request);
    if (!answer)
        return raise(s, kErrAccess, name);
    long result;
    if (strcmp(answer, "?") == 0) {
        /* not a property: an attribute prefix (emp_name.font) leads to a further object */
        bool leads = false;
        OB_RTINST* o = item ? nullptr : prefixObject(s, inst, r, name, &leads);
        result = leads ? (o ? returnObject(s, o) : raise(s, kErrAccess, name)) : raise(s, kErrNameNotFound, name);
    }
    else if (strcmp(answer, "!") == 0)
        result = raise(s, kErrAccess, name);
    else
        result = returnString(s, answer);
    rfPoolFree(inst, answer);
    return result;
}

/* The value as the syntax writes it; false for a type no statement can carry (*mismatch) or a
 * text that would not stay a constant. */
bool writeValue(obthis* s, OT_DATA_NODE* v, RF_SYNTAX_WRITER* w, bool* mismatch)
{
    *mismatch = false;
    if (!v || ot_node_is_array(v)) {
        *mismatch = true;
        return false;
    }
    if (ot_node_is_null(v)) {
        rfWriterAppend(w, "\"\"");
        return true;
    }
    switch (v->type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
        rfWriterPrintf(w, "%i", static_cast<int>(ot_get_int_value(s, v)));
        return true;
    case OT_TYPE_LONG:
        rfWriterPrintf(w, "%li", ot_get_long_value(s, v));
        return true;
    case OT_TYPE_ULONG:
        rfWriterPrintf(w, "%lu", ot_get_ulong_value(s, v));
        return true;
    case OT_TYPE_REAL:
    case OT_TYPE_DOUBLE:
    case OT_TYPE_DEC:
        rfWriterPrintf(w, "%.15g", ot_get_double_value(s, v));
        return true;
    case OT_TYPE_BOOL:
        rfWriterAppend(w, ot_get_int_value(s, v) ? "yes" : "no");
        return true;
    case OT_TYPE_STRING:
    case OT_TYPE_CHAR: {
        const char* text = ot_get_string_value(s, v);
        /* a TAB would start the expression part of the constant form: the text after it would run */
        if (text && strchr(text, '\t'))
            return false;
        rfWriterAppend(w, "\"");
        rfSyntaxEscapeString(w, text);
        rfWriterAppend(w, "\"");
        return true;
    }
    default:
        *mismatch = true;
        return false;
    }
}

/* The writing routines: the assignment as one Modify statement. */
long setProperty(obthis* s, bool item)
{
    RF_OBJECT_STORAGE* r = currentRecord(s);
    const char* name = nameArgument(s);
    int null = 0;
    unsigned long index = item ? ot_get_ulongarg(s, &null) : 0;
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);
    RF_INSTANCE* inst = gridOf(r);
    if (!name || !inst || strlen(name) > RF_NAME_MAX * 2 || r->kind == RF_OSK_DATA)
        return raise(s, kErrAccess, name);
    if (RF_GOB* column = item ? indexedColumn(inst, r, name) : nullptr) {
        /* <column>[row] = value: written into the item, the value's type checked by the column */
        const auto put = rfModelHooks().set_item;
        int answer = rowIndex(index, null) && put ? put(inst, s, static_cast<long>(index), columnOf(column), value) : 0;
        if (answer != 1)
            return raise(s, answer < 0 ? kErrTypeMismatch : kErrAccess, name);
        ot_no_return_val(s);
        return 1;
    }
    if (r->kind == RF_OSK_OBJECTS)
        return raise(s, kErrAccess, name);
    /* the name must stay one property: no blanks, quotes, "=" or parentheses of its own */
    for (const char* c = name; *c; c++)
        if (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n' || *c == '"' || *c == '\'' || *c == '=' || *c == '(' ||
            *c == ')')
            return raise(s, kErrAccess, name);
    RF_SYNTAX_WRITER w{inst->stg, inst->stg_pool, nullptr, 0, 0, 0};
    if (item)
        rfWriterPrintf(&w, "%s.%s(%lu) = ", r->name, name, index);
    else
        rfWriterPrintf(&w, "%s.%s = ", r->name, name);
    bool mismatch = false;
    bool ok = writeValue(s, value, &w, &mismatch);
    char* statement = rfWriterTake(&w);
    if (!ok || !statement) {
        rfPoolFree(inst, statement);
        return raise(s, mismatch ? kErrTypeMismatch : kErrAccess, name);
    }
    char* error = rfModifyCore(inst, statement);
    rfPoolFree(inst, statement);
    if (error) {
        rfPoolFree(inst, error);
        return raise(s, kErrAccess, name);
    }
    ot_no_return_val(s);
    return 1;
}

} // namespace

/* ---- the routines of the sub-objects */

QW_EXTERN_C long QWAPI rfGetProperty(obthis* s, long)
{
    try {
        return getProperty(s, false);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfGetPropertyItem(obthis* s, long)
{
    try {
        return getProperty(s, true);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfSetProperty(obthis* s, long)
{
    try {
        return setProperty(s, false);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfSetPropertyItem(obthis* s, long)
{
    try {
        return setProperty(s, true);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfInvokeMethod(obthis* s, long)
{
    try {
        /* methods are those of OLE objects, answered by their control once OLE controls exist */
        const char* name = nameArgument(s);
        return raise(s, kErrAccess, name);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfDestroyObjectStorage(obthis* s, long)
{
    try {
        RF_OBJECT_STORAGE* r = currentRecord(s);
        if (!r)
            return 1;
        /* the grid forgets a script object that goes away */
        if (RF_INSTANCE* inst = gridOf(r)) {
            void** slot = nullptr;
            if (r->kind == RF_OSK_OBJECT && r->object) {
                for (int i = 0; i < inst->object_count; i++)
                    if (inst->object_order[i] == r->object)
                        slot = &r->object->vm_object;
            } else if (r->kind == RF_OSK_GRID) {
                slot = &inst->vm_object;
            }
            if (slot && *slot == s->instance)
                *slot = nullptr;
            if (inst->object_storage == r)
                inst->object_storage = nullptr;
        }
        ob_set_ptr_field(s, s->instance, kRecordField, nullptr);
        freeRecord(r);
        return 1;
    } catch (...) {
        return 0;
    }
}

/* ---- records and script objects */

QW_EXTERN_C void* QWAPI rfCreateObjectStorage(HWND grid, OB_RTINST* script_object, obthis* session)
{
    try {
        RF_INSTANCE* inst = nullptr;
        if (grid && IsWindow(grid))
            inst = rfInstanceOfWindow(grid);
        else if (script_object && session)
            inst = static_cast<RF_INSTANCE*>(ob_get_underlying_object(session, script_object));
        if (!rfIsInstance(inst))
            return nullptr;
        RF_OBJECT_STORAGE* r = newRecord(inst, RF_OSK_GRID, nullptr, "rowframe");
        if (!r)
            return nullptr;
        inst->object_storage = r;
        inst->vm_object = script_object;
        return r;
    } catch (...) {
        return nullptr;
    }
}

OB_RTINST* rfObjectVmInstance(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!rfIsInstance(inst) || !inst->session)
        return nullptr;
    void** slot = object ? &object->vm_object : &inst->vm_object;
    if (*slot)
        return static_cast<OB_RTINST*>(*slot);
    char name[RF_NAME_MAX + 2] = "rowframe";
    if (object)
        objectName(object, name, sizeof name);
    OB_RTINST* o = newScriptObject(inst->session, inst, object ? RF_OSK_OBJECT : RF_OSK_GRID, object, name);
    *slot = o;
    return o;
}

void rfObjectVmRelease(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!rfIsInstance(inst) || !inst->session)
        return;
    void** slot = object ? &object->vm_object : &inst->vm_object;
    auto* o = static_cast<OB_RTINST*>(*slot);
    if (o && ob_object_reference_count(inst->session, o) < 1) {
        *slot = nullptr;
        ob_destroy_rtinst(inst->session, o);
    }
}
