/* Inside the object model: the syntax compiler's two passes. The read pass (reader.cpp) turns the
 * text into raw sections of attributes that keep their text form; the build pass (compiler.cpp
 * and the files per section) makes the records from them in dependency order. */
#ifndef QW_GRID_MODEL_COMPILER_H
#define QW_GRID_MODEL_COMPILER_H

#include <string.h>
#include "grid/model/messages.h"
#include "grid/model/model.h"

namespace rfmodel {

namespace msg = qw::grid::model::msg;

/* ---- Raw values of the read pass. */
enum RawKind : uint8_t {
    RV_MISSING,  /* "type= name=...": the value was left out */
    RV_STRING,   /* a quoted text, escapes decoded */
    RV_NUMBER,   /* an integer or real, with its "-" */
    RV_WORD,     /* a name, with "[n]" when one followed */
    RV_LIST,     /* ( items ) */
    RV_CALL,     /* name ( items ), as in char(10) */
    RV_DATETIME  /* a date, time or datetime literal (token kind in token_kind) */
};

struct RawItem;
struct Found;

struct RawValue {
    uint8_t kind;
    uint8_t token_kind;
    uint16_t spare;
    char* text;
    RawItem* items;
    int32_t count;
};

/* One attribute (name = value, name(index) = value) or a plain value of a list. */
struct RawItem {
    char* name; /* lower case; null for a plain value */
    int32_t index;
    RawValue value;
};

struct RawSection {
    char* name; /* lower case */
    uint16_t id; /* SectionId, or RF_KEYWORD_NONE for an unknown word */
    uint16_t foreign; /* a block of another subsystem ("export.xml", ...), read in the build pass */
    size_t offset;    /* such a block: where its contents start in the whole text */
    int32_t index; /* header[n]: n; -1 without */
    RawItem* items;
    int32_t count;
};

/* The compile: the context handed to block readers, plus the raw sections. */
struct Compile {
    RF_SYNTAX_CONTEXT ctx;
    RawSection* sections;
    int32_t section_count;
    int32_t section_capacity;
    int32_t list_depth; /* lists open in the read pass */
    char* arena;        /* the read pass's texts: the free end of the current block */
    size_t arena_left;
    char section_name[RF_NAME_MAX + 16]; /* the section being read, for messages */
};

/* ---- Read pass. */
bool readSyntax(Compile& c);
/* One section (name [n] ( items )) at the reader's position; the tokenizer must read a text
 * that starts at c.ctx.text + c.ctx.base. */
bool readSection(Compile& c, RawSection* out);
/* One attribute value at the reader's position. */
bool readRawValue(Compile& c, RawValue* v);

/* The blocks of other subsystems, read by their readers once the records they refer to exist. */
bool readForeignBlocks(Compile& c);

/* ---- Raw value helpers of the build pass. */
/* The text of a string, number or word value (null for the others). */
const char* valueText(const RawValue& v);
/* yes/true/1 -> 1, no/false/0 -> 0, else -1 (words, numbers and quoted texts). */
int valueBool(const RawValue& v);
/* An integer value (quoted or not); false when it is none. */
bool valueLong(const RawValue& v, long* out);
/* "section attribute" for messages. */
const char* where(Compile& c, const RawSection& s);

/* Lower-cases a name in place: plain ASCII directly, anything else through the foundation's
 * code-page-aware casing. Names and keywords of the syntax are nearly always ASCII, and the
 * casing call per character is the dearest step of reading them. */
inline char* lowerName(char* name)
{
    for (char* s = name; *s; s++) {
        auto ch = static_cast<unsigned char>(*s);
        if (ch >= 128)
            return fjstrlwr(name);
        if (ch >= 'A' && ch <= 'Z')
            *s = static_cast<char>(ch + 32);
    }
    return name;
}

/* Whether a text is a lower-case ASCII word (whole: _stricmp(text, word) == 0) or starts with it
 * (_strnicmp(text, word, strlen(word)) == 0), as the runtime answers in the locale it runs in. The
 * bytes every locale folds alike (ASCII, but for the letter I, which a code page may fold to a
 * letter of its own) are decided here; at any other byte the runtime decides. Statements and
 * values name their words in plain ASCII nearly always, and the runtime's call costs more than
 * the whole comparison. */
inline bool sameWord(const char* text, const char* word, bool whole)
{
    for (size_t i = 0;; i++) {
        auto x = static_cast<unsigned char>(text[i]);
        auto y = static_cast<unsigned char>(word[i]);
        if (!y)
            return !whole || !x;
        if (x == y)
            continue;
        if (x >= 128 || x == 'I' || y == 'i')
            return whole ? _stricmp(text, word) == 0 : _strnicmp(text, word, strlen(word)) == 0;
        if (x < 'A' || x > 'Z' || x + 32 != y)
            return false;
    }
}

/* "a b" into buf (cut to its size), what messages name an attribute by; cheaper than a printf
 * for the attribute after attribute that never fails. */
inline const char* joinWhat(char* buf, size_t size, const char* a, const char* b)
{
    size_t n = strlen(a), m = strlen(b);
    if (n > size - 2)
        n = size - 2;
    memcpy(buf, a, n);
    buf[n] = ' ';
    if (m > size - n - 2)
        m = size - n - 2;
    memcpy(buf + n + 1, b, m);
    buf[n + 1 + m] = 0;
    return buf;
}

/* Storage of the instance. */
void* alloc(Compile& c, size_t size); /* zeroed */
char* copy(Compile& c, const char* text);
char* lowerCopy(Compile& c, const char* text);
/* Parses an attribute text as a root of the wanted kind; reports the parser's message. */
RF_EXPR_NODE* parseRoot(Compile& c, const char* text, unsigned kind, int constant_form, const char* what);

/* ---- Build pass, by section (each answers false after recording the error). */
bool buildRowframe(Compile& c, const RawSection& s);
bool buildTable(Compile& c, const RawSection& s);
bool buildTableExpressions(Compile& c, const RawSection& s); /* compute, validation, sort, filter */
bool buildGroups(Compile& c);
bool buildGroupKeys(Compile& c);
bool buildBand(Compile& c, const RawSection& s);
/* An object of the section's kind; a computed field takes its expression root, parsed before. */
bool buildObject(Compile& c, const RawSection& s, unsigned section, RF_EXPR_NODE* compute_root);
/* Applies one attribute to an object that exists (kind: its section word, for messages). */
/* (found, when given: the attribute the item set) */
bool applyObjectItem(Compile& c, RF_GOB* g, const RawItem& item, const char* kind, Found* found = nullptr);
bool buildHtml(Compile& c, const RawSection& s, bool gen);
bool buildData(Compile& c, const RawSection& s);
/* The band of a name (header, header[n], detail, header.g, trailer.g, ...), or null. */
RF_BAND* bandNamed(RF_INSTANCE* instance, const char* name);
/* The band that an object names (created on demand for the layers), or null. */
RF_BAND* bandByName(Compile& c, const char* name);
/* A new band record of the kind (its 16-bit empty-band mark set). */
RF_BAND* newBand(Compile& c, unsigned kind, const char* name);
/* A values text as a code table ("display<TAB>data" entries separated by "/"), or null. */
bool codeTable(Compile& c, const char* text, RF_CODE_TABLE** out);
/* The definition's list of key columns made anew from the columns' key flags (fetched columns
 * only), in place of the list it had. */
bool buildKeyList(Compile& c, RF_DEFINITION* def);
/* The type text of a column as the table section writes it ("char(10)", "number", ...). */
const char* columnTypeWord(const RF_COLUMN& col, char* buf, size_t size);
/* The section word of an object kind ("column", "text", ...). */
const char* objectKindWord(unsigned gob_kind);
/* Registers the aggregates of every expression attached to the grid. */
bool registerAllAggregates(Compile& c);

} // namespace rfmodel

#endif
