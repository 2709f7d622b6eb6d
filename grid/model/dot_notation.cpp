/* The dot notation of scripts over a grid: the object storage records that the script-side grid
 * sub-objects (class rfobject) hold in pointer field 1, and the six routines of that class. A read
 * of a property is Describe of "<record name>.<name>", a write the Modify statement
 * "<record name>.<name> = <value>" with the value written as the syntax writes it, so a script's
 * value can only ever be a value, never a further statement. A name that leads further (an object
 * of the grid, the object collection, the rows, an attribute prefix such as font) answers a further
 * sub-object. A column object indexed by a row (emp_name[2]) is the item of that row, read and
 * written as a value of the column's type through the item rows grid/data fills in the hook table.
 * The rows as a table take two indexes, row and column: data[2, 3], and with a buffer and a version
 * data.filter[2, 3], data.primary.original[2, 3]; a column takes one: emp_name.delete[2],
 * emp_name.primary.original[2]. Only the current values of the primary buffer can be written.
 * An indexed routine gets its indexes after the name, then (when it writes) the value: the
 * argument count says how many there are.
 * Relies on Describe, Modify and the attribute tables of the model, on the session's
 * argument interface and runtime errors, and on the local objects for the script-side objects. */
#include <stdio.h>
#include <stdlib.h>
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
constexpr long kErrSubscripts = 20538;
constexpr long kErrAccess = 20539;
/* The most indexes an item takes (row and column of the data table). */
constexpr int kMaxIndexes = 2;
/* The system class of the grid sub-objects and the field that holds their record. The field is an
 * unsigned long that holds the record's address: the record is the engine's own heap block, which
 * the field does not own (a pointer field would hand it to the storage's free when cleared). */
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

RF_GOB* objectNamed(RF_INSTANCE* inst, const char* name);

/* A nameless object that is still the grid's own, of the kind and in the band its record says,
 * stays the record's object when objects before it in its band came or went: the record takes its
 * new place as its name (n: the length of the name before the path below it). False for an object
 * of another kind or band at that address. */
bool followNamelessObject(const RF_INSTANCE* inst, RF_OBJECT_STORAGE* r, size_t n)
{
    char now[RF_NAME_MAX + 2];
    if (!rfmodel::namelessName(inst, r->object, now, sizeof now))
        return false;
    const char* place = strrchr(now, '_');
    const size_t band_and_kind = static_cast<size_t>(place - now);
    if (band_and_kind >= n || strncmp(now, r->name, band_and_kind + 1) != 0)
        return false;
    if (strlen(now) == n && strncmp(now, r->name, n) == 0)
        return true;
    const std::string renamed = std::string(now) + (r->name + n);
    if (char* copy = heapCopy(renamed.c_str())) {
        QwHeap_free(r->name);
        r->name = copy;
    }
    return true;
}

/* The object a record names, looked up again by the name it was taken under: a retrieve that
 * rebuilds the grid (a crosstab) or any other change that puts freshly compiled contents in place
 * frees the objects a record was made over, so its pointer is only a hint and is never followed
 * before it is found among the grid's live objects. The record follows the new object, which
 * takes over the script object when it has none yet. False when the name is gone from the grid:
 * the caller raises the access error. Records without an object always answer true. */
bool refreshObject(RF_INSTANCE* inst, RF_OBJECT_STORAGE* r, obthis* s)
{
    if (!r->object)
        return true;
    char name[RF_NAME_MAX + 2];
    size_t n = strcspn(r->name, ".");
    if (n > RF_NAME_MAX)
        n = RF_NAME_MAX;
    memcpy(name, r->name, n);
    name[n] = 0;
    RF_GOB* found = nullptr;
    for (int i = 0; i < inst->object_count && !found; i++)
        if (inst->object_order[i] == r->object &&
            (name[0] == '#' || (r->object->name && _stricmp(r->object->name, name) == 0)))
            found = r->object; /* still the grid's own */
    const bool by_place = name[0] == '#' && strchr(name, '_');
    if (found && by_place && !followNamelessObject(inst, r, n))
        found = nullptr; /* another object now lies at the freed one's address */
    if (!found && by_place) {
        found = rfmodel::namelessObject(inst, name);
    } else if (!found && name[0] == '#') {
        /* a nameless object: a column by its number */
        const int column = atoi(name + 1);
        for (int i = 0; i < inst->object_count && !found; i++) {
            RF_GOB* g = inst->object_order[i];
            if (g && g->kind == RF_KIND_COLUMN && (!g->name || !*g->name) &&
                static_cast<RF_GOB_COLUMN*>(g->part)->column == column)
                found = g;
        }
    } else if (!found) {
        found = objectNamed(inst, name);
    }
    if (!found)
        return false;
    if (found != r->object) {
        void* self = s ? s->instance : nullptr;
        if (r->kind == RF_OSK_OBJECT && !found->vm_object && self)
            found->vm_object = self;
        r->object = found;
    }
    return true;
}

/* The name statements know an object by: its own, "#" and its column for a nameless column, or
 * for another nameless object its place in its band (rfmodel::namelessName). */
void objectName(const RF_INSTANCE* inst, RF_GOB* g, char* out, size_t size)
{
    if (g->name && *g->name)
        snprintf(out, size, "%s", g->name);
    else if (g->kind == RF_KIND_COLUMN)
        snprintf(out, size, "#%d", static_cast<int>(static_cast<RF_GOB_COLUMN*>(g->part)->column));
    else if (!rfmodel::namelessName(inst, g, out, size))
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
    ob_set_ulong_field(s, o, kRecordField, reinterpret_cast<unsigned long>(r));
    return o;
}

/* The record of the running sub-object (null when it holds none). */
RF_OBJECT_STORAGE* currentRecord(obthis* s)
{
    return s && s->instance
               ? reinterpret_cast<RF_OBJECT_STORAGE*>(ob_get_ulong_field(s, s->instance, kRecordField))
               : nullptr;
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

/* The indexes of an indexed routine: their count from the argument count (one when the count
 * says less), the values, and whether one was null. */
struct Indexes {
    int count = 0;
    unsigned long value[kMaxIndexes] = {};
    int null = 0;
};

/* Reads them; false when there are more than an item takes (nothing more is read then). */
bool readIndexes(obthis* s, long argc, bool writes, Indexes* out)
{
    long count = argc - (writes ? 2 : 1);
    out->count = count < 1 ? 1 : static_cast<int>(count > kMaxIndexes ? kMaxIndexes + 1 : count);
    if (out->count > kMaxIndexes)
        return false;
    for (int i = 0; i < out->count; i++) {
        int null = 0;
        out->value[i] = ot_get_ulongarg(s, &null);
        out->null |= null;
    }
    return true;
}

/* What a data path names: a buffer, then the version of its values ("current" or "original"). */
struct DataPath {
    long buffer = RF_PRIMARY;
    bool original = false;
    int depth = 0; /* 0 nothing named yet, 1 the buffer, 2 the buffer and the version */
};

/* Takes one more word of a path; false when the word does not belong there. */
bool extendPath(DataPath* p, const char* word)
{
    static const struct {
        const char* word;
        long buffer;
    } kBuffers[] = {{"primary", RF_PRIMARY}, {"filter", RF_FILTER}, {"delete", RF_DELETE}};
    if (p->depth == 0) {
        for (const auto& b : kBuffers)
            if (_stricmp(word, b.word) == 0) {
                p->buffer = b.buffer;
                p->depth = 1;
                return true;
            }
        return false;
    }
    if (p->depth == 1 && (_stricmp(word, "current") == 0 || _stricmp(word, "original") == 0)) {
        p->original = _stricmp(word, "original") == 0;
        p->depth = 2;
        return true;
    }
    return false;
}

/* The path a data record holds: the words of its name after the first ("data" or the column's
 * name). */
DataPath recordPath(const RF_OBJECT_STORAGE* r)
{
    DataPath p;
    char words[kTextMax];
    snprintf(words, sizeof words, "%s", r->name);
    char* next = strchr(words, '.');
    while (next) {
        char* word = next + 1;
        next = strchr(word, '.');
        if (next)
            *next = 0;
        extendPath(&p, word);
    }
    return p;
}

/* The data path an indexed name reaches from a record, and the column when the record is (below)
 * a column object; false when the name is no data access from there. With two indexes the path
 * is the grid's data table, with one a column's. */
bool dataTarget(RF_INSTANCE* inst, const RF_OBJECT_STORAGE* r, const char* name, int indexes, DataPath* path,
                RF_GOB** column)
{
    *path = DataPath{};
    *column = nullptr;
    if (indexes == 2) {
        if (r->kind == RF_OSK_GRID || r->kind == RF_OSK_OBJECTS)
            return _stricmp(name, "data") == 0;
        if (r->kind == RF_OSK_DATA && !r->object) {
            *path = recordPath(r);
            return extendPath(path, name);
        }
        return false;
    }
    if (r->kind == RF_OSK_OBJECT && r->object && r->object->kind == RF_KIND_COLUMN) {
        *column = r->object;
        return extendPath(path, name);
    }
    if (r->kind == RF_OSK_DATA && r->object) {
        *column = r->object;
        *path = recordPath(r);
        return extendPath(path, name);
    }
    (void)inst;
    return false;
}

/* The further data record a plain name leads to from the grid's data record or a column object:
 * the buffer. Null with *leads false when the name leads nowhere there. */
OB_RTINST* dataSubObject(obthis* s, RF_INSTANCE* inst, const RF_OBJECT_STORAGE* r, const char* name, bool* leads)
{
    *leads = false;
    DataPath path;
    RF_GOB* object = nullptr;
    if (r->kind == RF_OSK_DATA)
        path = recordPath(r), object = r->object;
    else if (r->kind == RF_OSK_OBJECT && r->object && r->object->kind == RF_KIND_COLUMN)
        object = r->object;
    else
        return nullptr;
    /* only the buffer leads further: its version is the name of the indexed read itself */
    if (path.depth >= 1 || !extendPath(&path, name))
        return nullptr;
    *leads = true;
    char further[kTextMax];
    snprintf(further, sizeof further, "%s.%s", r->name, name);
    return newScriptObject(s, inst, RF_OSK_DATA, object, further);
}

/* The reading routines: the property name (with "(index)" for an item) answered by Describe. */
long getProperty(obthis* s, bool item, long argc)
{
    RF_OBJECT_STORAGE* r = currentRecord(s);
    const char* name = nameArgument(s);
    Indexes indexes;
    if (item && !readIndexes(s, argc, false, &indexes))
        return raise(s, kErrSubscripts, name);
    int null = indexes.null;
    unsigned long index = indexes.value[0];
    if (!item)
        ot_get_next_evaled_arg(s); /* the second argument says nothing the answer depends on */
    RF_INSTANCE* inst = gridOf(r);
    if (!name || !inst || strlen(name) > RF_NAME_MAX * 2)
        return raise(s, kErrAccess, name);
    if (!refreshObject(inst, r, s))
        return raise(s, kErrAccess, name); /* its object is gone from the grid */
    DataPath path;
    RF_GOB* data_column = nullptr;
    if (item && dataTarget(inst, r, name, indexes.count, &path, &data_column)) {
        /* an item of the data table (row, column) or of a column (row), in a buffer and version */
        const auto get = rfModelHooks().get_item;
        const int column = data_column ? columnOf(data_column) : static_cast<int>(indexes.value[1]);
        const bool fits = indexes.count == 1 || (indexes.value[1] >= 1 && indexes.value[1] <= 0x7FFF);
        if (!rowIndex(index, null) || !fits || !get ||
            !get(inst, s, static_cast<long>(index), column, path.buffer, path.original ? 1 : 0))
            return raise(s, kErrAccess, name);
        return 1;
    }
    if (item && indexes.count == 2) /* nothing else takes a row and a column */
        return raise(s, r->kind == RF_OSK_DATA ? kErrAccess : kErrSubscripts, name);
    if (!item) {
        bool leads = false;
        OB_RTINST* o = dataSubObject(s, inst, r, name, &leads);
        if (leads)
            return o ? returnObject(s, o) : raise(s, kErrAccess, name);
    }
    if (r->kind == RF_OSK_DATA)
        return raise(s, kErrAccess, name); /* whole rows and columns of data: not reachable here */
    /* an OLE object's control answers its own properties first */
    if (!item && r->kind == RF_OSK_OBJECT && r->object && r->object->kind == RF_KIND_OLE &&
        rfModelHooks().ole_get_property && rfModelHooks().ole_get_property(inst, r->object, s, name))
        return 1;
    if (RF_GOB* column = item ? indexedColumn(inst, r, name) : nullptr) {
        /* <column>[row]: the item of that primary row, typed as its column */
        const auto get = rfModelHooks().get_item;
        if (!rowIndex(index, null) || !get ||
            !get(inst, s, static_cast<long>(index), columnOf(column), RF_PRIMARY, 0))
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
long setProperty(obthis* s, bool item, long argc)
{
    RF_OBJECT_STORAGE* r = currentRecord(s);
    const char* name = nameArgument(s);
    Indexes indexes;
    if (item && !readIndexes(s, argc, true, &indexes))
        return raise(s, kErrSubscripts, name);
    int null = indexes.null;
    unsigned long index = indexes.value[0];
    OT_DATA_NODE* value = ot_get_next_evaled_arg(s);
    RF_INSTANCE* inst = gridOf(r);
    if (!name || !inst || strlen(name) > RF_NAME_MAX * 2)
        return raise(s, kErrAccess, name);
    if (!refreshObject(inst, r, s))
        return raise(s, kErrAccess, name); /* its object is gone from the grid */
    DataPath path;
    RF_GOB* data_column = nullptr;
    if (item && dataTarget(inst, r, name, indexes.count, &path, &data_column)) {
        /* only the current values of the primary buffer take a value */
        const auto put = rfModelHooks().set_item;
        const int column = data_column ? columnOf(data_column) : static_cast<int>(indexes.value[1]);
        const bool fits = indexes.count == 1 || (indexes.value[1] >= 1 && indexes.value[1] <= 0x7FFF);
        int answer = 0;
        if (path.buffer == RF_PRIMARY && !path.original && rowIndex(index, null) && fits && put)
            answer = put(inst, s, static_cast<long>(index), column, value);
        if (answer != 1)
            return raise(s, answer < 0 ? kErrTypeMismatch : kErrAccess, name);
        ot_no_return_val(s);
        return 1;
    }
    if (item && indexes.count == 2)
        return raise(s, r->kind == RF_OSK_DATA ? kErrAccess : kErrSubscripts, name);
    if (r->kind == RF_OSK_DATA)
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

QW_EXTERN_C long QWAPI rfGetProperty(obthis* s, long argc)
{
    try {
        return getProperty(s, false, argc);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfGetPropertyItem(obthis* s, long argc)
{
    try {
        return getProperty(s, true, argc);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfSetProperty(obthis* s, long argc)
{
    try {
        return setProperty(s, false, argc);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfSetPropertyItem(obthis* s, long argc)
{
    try {
        return setProperty(s, true, argc);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI rfInvokeMethod(obthis* s, long)
{
    try {
        /* methods are those of OLE objects, answered by their control */
        RF_OBJECT_STORAGE* r = currentRecord(s);
        RF_INSTANCE* inst = gridOf(r);
        RF_GOB* object = inst && r->kind == RF_OSK_OBJECT && refreshObject(inst, r, s) ? r->object : nullptr;
        /* the object's script object made only for this call (a sub-object no variable holds) goes
           first, so the grid's object does not keep it; its record goes with it */
        if (object && object->vm_object == s->instance)
            rfObjectVmRelease(inst, object);
        if (object && object->kind == RF_KIND_OLE && rfModelHooks().ole_invoke_method)
            return rfModelHooks().ole_invoke_method(inst, object, s);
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
        ob_set_ulong_field(s, s->instance, kRecordField, 0);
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

namespace {

/* A script object the grid holds for one of its objects: the counted reference's slot (in the
 * heap, where it does not move; cleared by the class layer when the object is destroyed by other
 * means), the object it was made for and the session it lives in. */
struct KeptScriptObject {
    OB_RTINST* held;
    RF_GOB* object;
    obthis* session;
    KeptScriptObject* next;
};

void keepScriptObject(RF_INSTANCE* inst, RF_GOB* object, OB_RTINST* o)
{
    auto* k = static_cast<KeptScriptObject*>(QwHeap_calloc(1, sizeof(KeptScriptObject)));
    if (!k)
        return; /* not kept: it goes when its last user lets it go, as before */
    k->object = object;
    k->session = inst->session;
    ob_insert_inst_ref_dbg(inst->session, o, &k->held, "rfobject", __LINE__);
    k->held = o;
    k->next = static_cast<KeptScriptObject*>(inst->kept_script_objects);
    inst->kept_script_objects = k;
}

} // namespace

OB_RTINST* rfObjectVmInstance(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!rfIsInstance(inst) || !inst->session)
        return nullptr;
    void** slot = object ? &object->vm_object : &inst->vm_object;
    if (*slot)
        return static_cast<OB_RTINST*>(*slot);
    char name[RF_NAME_MAX + 2] = "rowframe";
    if (object)
        objectName(inst, object, name, sizeof name);
    OB_RTINST* o = newScriptObject(inst->session, inst, object ? RF_OSK_OBJECT : RF_OSK_GRID, object, name);
    *slot = o;
    /* a notification's event would destroy it at its end, and the next one make it again */
    if (o && object)
        keepScriptObject(inst, object, o);
    return o;
}

void rfReleaseKeptScriptObjects(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!inst)
        return;
    /* taken off the grid's list first: a destructor that runs meets a list without them */
    KeptScriptObject* going = nullptr;
    for (auto** link = reinterpret_cast<KeptScriptObject**>(&inst->kept_script_objects); *link;) {
        KeptScriptObject* k = *link;
        if (object && k->object != object) {
            link = &k->next;
            continue;
        }
        *link = k->next;
        k->next = going;
        going = k;
    }
    while (KeptScriptObject* k = going) {
        going = k->next;
        if (k->held)
            ob_clear_instance_ref(k->session, &k->held);
        QwHeap_free(k);
    }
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
