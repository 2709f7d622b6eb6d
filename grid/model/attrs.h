/* Inside the object model: the attribute keyword tables of the grid syntax as data. Each block is
 * one sorted array of attribute descriptors (keyword, value kind, place in its record); its search
 * table for rfKeywordLookup is derived from it. Names ending in "." lead into a sub-block
 * ("font." of an object, "series." of a graph), so "series.dispattr.font.face" is found in steps.
 * The generic value kinds are applied by attrs.cpp; AK_SPECIAL ones by the section's code. */
#ifndef QW_GRID_MODEL_ATTRS_H
#define QW_GRID_MODEL_ATTRS_H

#include "grid/model/compiler.h"
#include "grid/model/hooks.h"

namespace rfmodel {

enum AttrKind : uint8_t {
    AK_INT,         /* integer attribute root (36), constant form; extra: unit axis */
    AK_BOOL,        /* integer attribute root whose constant may be yes/no/true/false */
    AK_STR,         /* string attribute root with constant (38) */
    AK_FMT,         /* display-format root (43), constant form */
    AK_EXPR,        /* an expression root of its own type (175) */
    AK_BOOLEXPR,    /* a boolean expression root (34) */
    AK_STREXPR,     /* a string expression root (37) */
    AK_LIST,        /* an expression list (182) */
    AK_TEXT,        /* a plain text copy */
    AK_I16,         /* a plain 16-bit number */
    AK_I32,         /* a plain 32-bit number */
    AK_FLAG8,       /* an 8-bit yes/no */
    AK_FLAG16,      /* a 16-bit yes/no */
    AK_BIT16,       /* yes sets, no clears the bits extra of a 16-bit word */
    AK_BIT32,       /* the same in a 32-bit word */
    AK_EDIT_BIT,    /* edit-style family extra: option bits extra2 of edit_flags */
    AK_EDIT_CASE,   /* family extra: upper extra2, lower extra2 >> 1, any neither */
    AK_EDIT_I16,    /* family extra: a 16-bit field */
    AK_EDIT_TEXT,   /* family extra: a text field; extra2 bits set too (checkbox.other) */
    AK_EDIT_FMT,    /* family extra: a display-format root */
    AK_EDIT_FLAG16, /* family extra: a 16-bit yes/no field */
    AK_SUB,         /* a sub-block inside the record at offset */
    AK_SUBPTR,      /* a sub-block reached through the pointer at offset (extra bytes, made on use) */
    AK_SPECIAL      /* the section's own code: extra is its id */
};

struct AttrBlock;

struct AttrDesc {
    const char* name; /* lower case */
    uint8_t kind;
    uint16_t offset;
    uint32_t extra;
    uint32_t extra2;
    const AttrBlock* sub;
};

struct AttrBlock {
    const AttrDesc* attrs;
    const RF_KEYWORD* keys;
    uint16_t count;
};

/* A found attribute: its descriptor and the record its offset applies to. */
struct Found {
    const AttrDesc* desc;
    char* base;
};

/* Looks name up in the block (record base), descending through sub-blocks; pointer sub-blocks
 * are made on first use. False when the name is unknown (no error recorded). */
bool findAttr(Compile& c, const AttrBlock& block, char* base, const char* name, Found* out);
/* Applies the item's value to a found attribute of a generic kind. */
bool applyAttr(Compile& c, const Found& f, const RawItem& item, const char* owner);

/* The object kind of an object section, its part's size and block; false for other sections. */
struct ObjectKind {
    uint16_t kind;
    uint16_t part_size;
    const AttrBlock* part;
    bool common; /* the common object attributes apply */
};

/* The kinds whose slot holds an expression root (attribute values, expressions, lists): the
 * first eight kinds and the edit-style formats. */
static_assert(AK_INT == 0 && AK_BOOL == 1 && AK_STR == 2 && AK_FMT == 3 && AK_EXPR == 4 && AK_BOOLEXPR == 5 &&
                  AK_STREXPR == 6 && AK_LIST == 7,
              "root kinds come first");
inline bool holdsRoot(uint8_t kind)
{
    return kind <= AK_LIST || kind == AK_EDIT_FMT;
}

/* Calls visit(slot) for every attribute and expression root slot of the block (record base),
 * through its sub-blocks; pointer sub-blocks that were never made are skipped. */
template <class Visit>
void eachRootSlot(const AttrBlock& block, char* base, Visit& visit)
{
    for (unsigned i = 0; i < block.count; i++) {
        const AttrDesc& d = block.attrs[i];
        char* field = base + d.offset;
        if (holdsRoot(d.kind)) {
            visit(*reinterpret_cast<RF_EXPR_NODE**>(field));
            continue;
        }
        switch (d.kind) {
        case AK_SUB:
            eachRootSlot(*d.sub, field, visit);
            break;
        case AK_SUBPTR:
            if (char* sub = *reinterpret_cast<char**>(field))
                eachRootSlot(*d.sub, sub, visit);
            break;
        default:
            break;
        }
    }
}

/* 1 for a sub-block that is an edit-style family (edit., ddlb., checkbox., ...). */
inline bool isEditFamily(const AttrBlock* sub)
{
    return sub && sub->count > 0 && sub->attrs[0].kind >= AK_EDIT_BIT && sub->attrs[0].kind <= AK_EDIT_FLAG16;
}

/* The text of an attribute or expression root (every root keeps its text in one place). */
inline const char* rootText(const void* root)
{
    return root ? static_cast<const RF_EXPR_ROOT*>(root)->text : nullptr;
}

/* Visits the attributes of a block (record rec) whose values differ from those of ref, the
 * record as the compiler leaves it when no attribute is given: visit(arg, desc, name, rec, ref)
 * with the attribute's full name (prefix and sub-block names) and the bases its offset applies
 * to. Special attributes are always visited; so are the sub-blocks of the edit-style families
 * unless into_families is set, which walks them like any other sub-block. A pointer sub-block
 * that was never made compares as all zero. The syntax writer writes what it is given; the tests
 * compare two compiles with the same walk. */
typedef void (*DiffVisit)(void* arg, const AttrDesc& desc, const char* name, const char* rec, const char* ref);
void eachDifference(const AttrBlock& block, const char* rec, const char* ref, const char* prefix, bool into_families,
                    DiffVisit visit, void* arg);

/* The records as the compiler leaves them without attributes (the references of the walk). */
void instanceDefaults(RF_INSTANCE* instance, RF_DEFINITION* definition);
/* Zeroes the record but for RF_INSTANCE.quiet_road and quiet_hot, which it leaves closed (never null). */
void instanceZero(RF_INSTANCE* record);
void objectDefaults(unsigned gob_kind, RF_GOB* object, void* part);

/* Finds an attribute of a built record without changing it: *base is null when the attribute
 * sits in a pointer sub-block that was never made. False for an unknown name. */
bool lookupAttr(const AttrBlock& block, char* base, const char* name, Found* out);
/* The walk of both: pointer sub-blocks are made on the way when make is given. */
bool walkAttr(Compile* make, const AttrBlock& block, char* base, const char* name, Found* out);

/* A field of a record read at its offset, whatever its alignment. */
template <class T>
T fieldAt(const char* base, uint16_t offset)
{
    T v;
    memcpy(&v, base + offset, sizeof v);
    return v;
}

/* The kind table of an object kind (false for a kind without one). */
bool objectKindOf(unsigned gob_kind, ObjectKind* out);

/* Special ids. */
enum SpecialId : uint32_t {
    SP_NONE,
    SP_BAND,
    SP_NAME,
    SP_SLIDEUP,
    SP_ROW_IN_DETAIL,
    SP_HELP_TOPIC,
    SP_LABEL_SHAPE,
    SP_CROSSTAB_DYNAMIC,
    SP_UNITS,
    SP_CROSSTAB_BAND,
};

/* The blocks. */
extern const AttrBlock kRowframeBlock;
extern const AttrBlock kBandBlock;
extern const AttrBlock kObjectBlock;
extern const AttrBlock kColumnBlock;
extern const AttrBlock kComputeBlock;
extern const AttrBlock kTextBlock;
extern const AttrBlock kBitmapBlock;
extern const AttrBlock kShapeBlock;
extern const AttrBlock kTableblobBlock;
extern const AttrBlock kGraphBlock;
extern const AttrBlock kCrosstabBlock;
extern const AttrBlock kReportBlock;
extern const AttrBlock kOleBlock;
extern const AttrBlock kButtonBlock;
extern const AttrBlock kHtmlTableBlock;
extern const AttrBlock kHtmlGenBlock;

/* Section words of the grid syntax and their ids. */
enum SectionId : uint16_t {
    SEC_BITMAP, SEC_BUTTON, SEC_COLUMN, SEC_COMPUTE, SEC_CROSSTAB, SEC_DATA, SEC_DETAIL, SEC_ELLIPSE,
    SEC_FOOTER, SEC_GRAPH, SEC_GROUP, SEC_GROUPBOX, SEC_HEADER, SEC_HTMLGEN, SEC_HTMLTABLE, SEC_LINE,
    SEC_OLE, SEC_RECTANGLE, SEC_REPORT, SEC_ROUNDRECTANGLE, SEC_ROWFRAME, SEC_SUMMARY, SEC_TABLE,
    SEC_TABLEBLOB, SEC_TEXT
};
unsigned sectionId(const char* name);

bool objectKind(unsigned section, ObjectKind* out);

/* A nested child bound to its parent row through the rows' hook for one Describe or Modify, and
 * released when the work ends however it ends; any other grid (or a child that cannot be bound:
 * it works on its buffers as they are) is left alone. */
class NestBinding {
public:
    explicit NestBinding(RF_INSTANCE* instance)
    {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (rfIsInstance(instance) && (instance->view_flags2 & RF_VIEW2_NESTED_CHILD) && hooks.nest_bind &&
            hooks.nest_release && hooks.nest_bind(instance))
            bound_ = instance;
    }
    ~NestBinding()
    {
        if (bound_ && rfIsInstance(bound_))
            rfModelHooks().nest_release(bound_);
    }
    NestBinding(const NestBinding&) = delete;
    NestBinding& operator=(const NestBinding&) = delete;

private:
    RF_INSTANCE* bound_ = nullptr;
};

/* A nameless object other than a column has no name a statement could give, and its number in
 * its band changes when a rebuild puts new objects in place. Describe, Modify and the dot
 * notation's records know it by what survives a rebuild: its band (kind, group level and header
 * index), its kind and its place among that band's nameless objects of that kind in the grid's
 * object order, written "#<band kind>_<level>_<header index>_<kind>_<place>". namelessName writes
 * that name (false for a named object or a column); namelessObject finds the object a name of
 * that form denotes now, or null (also for "#<n>", a column's). */
bool namelessName(const RF_INSTANCE* inst, const RF_GOB* g, char* out, size_t size);
RF_GOB* namelessObject(const RF_INSTANCE* inst, const char* name);

/* The object as the definition has it, for the written syntax and Describe: a label grid's
 * designer object, which the style hides behind its copies, with its own visibility (a copy of its
 * record in *scratch); any other object itself. */
RF_GOB* objectAsDefined(RF_INSTANCE* inst, RF_GOB* g, RF_GOB* scratch);

} // namespace rfmodel

#endif
