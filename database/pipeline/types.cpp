// Type matching against a database's data type list (request 252), and the default values of
// destination columns: the text by type and the bound form of an initial value.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

/* A "today" default: the date and time slot, then this mark. */
constexpr uint32_t kTodayMark = 0x59444f54u;  // "TODY"
// The time stands first, so the pointer DP_SetDefaultBind returns can be read as a plain PSH_TIME
// too; the mark behind it tells is_today whether the time counts at all.
struct TimeDefault {
    PSH_TIME value;
    uint32_t mark;
};

// A null list is treated as an empty one.
bool list_has(shlist* list, int32_t code)
{
    for (shlist_node* n = list ? list->first : nullptr; n != nullptr; n = n->next)
        if (static_cast<DBI_TYPE_ENTRY*>(n->data)->type == code)
            return true;
    return false;
}

// The order of the codes decides, not the order of the list: for {9, 7} a list holding 7 before 9
// still gives 9.
int32_t first_of(shlist* list, std::initializer_list<int32_t> codes, int32_t otherwise)
{
    for (int32_t c : codes)
        if (list_has(list, c))
            return c;
    return otherwise;
}

// Gives 0 for a null or empty list, so a caller that needs a real code must check the list first,
// as DP_MatchQWtype does.
int32_t first_entry_code(shlist* list)
{
    return (list && list->first) ? static_cast<DBI_TYPE_ENTRY*>(list->first->data)->type : 0;
}

int32_t numeric_choice(shlist* list)
{
    return first_of(list, {3, 4, 21, 22, 5, 6, 11, 17, 20, 19, 16}, first_entry_code(list));
}

int32_t text_choice(shlist* list)
{
    return first_of(list, {2, 1, 14}, first_entry_code(list));
}

/* The code a column of this type takes on a list that lacks it. */
int32_t substitute(shlist* list, DPcolumn& c)
{
    const int32_t type = c.type;
    switch (type) {
    case 5: case 6: case 11: case 21: case 22: {
        // The search starts at the column's own type and runs to the right. Type 5 tries 5, 22, 21
        // and 3; with none of these on the list, numeric_choice goes on and can still find 6 or
        // 11. The while loop has no bound, so every case label above must also stand in kSequence.
        static const int32_t kSequence[] = {11, 6, 5, 22, 21, 3};
        size_t start = 0;
        while (kSequence[start] != type) ++start;
        for (size_t i = start; i < std::size(kSequence); ++i)
            if (list_has(list, kSequence[i]))
                return kSequence[i];
        return numeric_choice(list);
    }
    case 7: case 8: case 9: return first_of(list, {9, 7}, text_choice(list));
    case 17: return first_of(list, {4}, numeric_choice(list));
    case 3: case 4: case 16: case 19: case 20: return numeric_choice(list);
    // The column itself is changed here, before the entry is chosen, so a name that take_entry
    // builds with lengths shows 31.
    case 18:
        c.width = 32;
        c.length = 31;
        return text_choice(list);
    default: return text_choice(list);
    }
}

// Makes the column look like the list entry. Given length 10 and scale 2, an entry that takes both
// yields its name followed by "(10,2)"; a scale is added only inside the length's parenthesis.
void take_entry(qwstg_context* storage, qwstg_subpool* pool, DPcolumn& c, const DBI_TYPE_ENTRY& e, bool with_lengths)
{
    c.type = e.type;
    c.native_type = e.native_type;
    c.has_length = static_cast<int16_t>(e.takes_length);
    c.has_scale = static_cast<int16_t>(e.takes_scale);
    c.bind_type = bind_type_of(c.type);
    std::string text = e.name;
    if (with_lengths && e.takes_length) {
        char extra[48];
        snprintf(extra, sizeof extra, "(%i", static_cast<int>(c.length));
        text += extra;
        if (e.takes_scale) {
            snprintf(extra, sizeof extra, ",%i", static_cast<int>(c.scale));
            text += extra;
        }
        text += ")";
    }
    // The old name is given back only after the new text is complete, and the pointer is replaced
    // at once, so the column does not keep a freed string.
    if (c.db_type) qwstg_fee(storage, c.db_type);
    c.db_type = qwstg_strdup(storage, text.c_str(), pool);
}

}  // namespace

// The pointer must come from the date and time branch of DP_SetDefaultBind. The other bound forms,
// such as a double or a text, have no mark behind them to read.
bool is_today(const void* bind)
{
    return bind != nullptr && static_cast<const TimeDefault*>(bind)->mark == kTodayMark;
}

}  // namespace qw::pipeline

using namespace qw::pipeline;

// Looks for the column's type name on the list; the first entry that matches wins and gives the
// column its codes. The comparison is exact, including upper and lower case. Returns 0 and leaves
// the column alone when nothing matches.
long QWAPI DP_MatchTypeName(shlist* list, DPcolumn* c, long keep_parenthesis, long /*restore parenthesis*/)
{
    if (c == nullptr || c->db_type == nullptr)
        return 0;
    std::string text = c->db_type;
    const size_t open = text.find('(');
    const std::string head = text.substr(0, open);
    for (shlist_node* n = list ? list->first : nullptr; n != nullptr; n = n->next) {
        auto* e = static_cast<DBI_TYPE_ENTRY*>(n->data);
        // An entry that takes a length is compared with the part before the parenthesis, another
        // with the whole text: "decimal(10,2)" matches an entry "decimal" only if that entry takes
        // a length.
        const std::string& compared = e->takes_length ? head : text;
        if (compared != e->name)
            continue;
        c->type = e->type;
        c->native_type = e->native_type;
        c->has_length = static_cast<int16_t>(e->takes_length);
        c->has_scale = static_cast<int16_t>(e->takes_scale);
        c->bind_type = bind_type_of(c->type);
        // Cuts the column's own string in place; the comparisons above worked on copies.
        if (!keep_parenthesis && open != std::string::npos)
            c->db_type[open] = 0;
        return 1;
    }
    return 0;
}

// Tries the column's type name first, and a match there wins over the type argument, because
// DP_MatchTypeName overwrites c->type. Otherwise it picks an entry by code, with a substitute if
// the list lacks the type.
long QWAPI DP_MatchQWtype(qwstg_context* storage, qwstg_subpool* pool, shlist* list, DPcolumn* c, long type,
                          long with_lengths)
{
    if (c == nullptr || list == nullptr || list->first == nullptr)
        return 0;
    c->type = type;
    const int32_t native = c->native_type;
    if (c->db_type != nullptr && DP_MatchTypeName(list, c, with_lengths, 0))
        return 1;
    // The list is not empty here, so substitute ends at worst in the first entry's code, and the
    // code is on the list in either case.
    const int32_t code = list_has(list, c->type) ? c->type : substitute(list, *c);
    const DBI_TYPE_ENTRY* chosen = nullptr;
    for (shlist_node* n = list->first; n != nullptr; n = n->next) {
        auto* e = static_cast<DBI_TYPE_ENTRY*>(n->data);
        if (e->type != code)
            continue;
        // The first entry of the code is the fallback. With entries of native types 12 and -1
        // under one code, a column of native type -1 first gets the 12, then the later entry
        // replaces it; a column of native type 5 keeps the 12.
        if (chosen == nullptr) {
            chosen = e;
            if (native == 0 || native == e->native_type)
                break;
        } else if (e->native_type == native) {
            chosen = e;  // a later entry of the same code with the column's own native type
            break;
        }
    }
    if (chosen == nullptr)
        return 0;
    take_entry(storage, pool, *c, *chosen, with_lengths != 0);
    return 1;
}

// The result of each match is ignored: a column that finds no entry stays as it is, and the
// function still returns 0. Only a missing r or t gives -1.
long QWAPI PDP_Adjusttypes(DPinfo* r, shlist* list, DPtable* t, long with_lengths)
{
    if (r == nullptr || t == nullptr)
        return -1;
    for (int i = 0; i < t->column_count; ++i)
        DP_MatchQWtype(r->storage, r->pool, list, &t->columns[i], t->columns[i].type, with_lengths);
    return 0;
}

// The words returned here are the ones DP_SetDefaultBind understands: "today" becomes a marked
// time, and "spaces" a single blank for bind type 1.
char* QWAPI DP_SetDefaultText(DPinfo* r, long type)
{
    if (r == nullptr)
        return nullptr;
    switch (type) {
    case 3: case 4: case 5: case 6: case 11: case 16: case 17: case 19: case 20: case 21: case 22: return dup(r, "0");
    case 7: case 8: case 9: return dup(r, "today");
    default: return dup(r, "spaces");
    }
}

// The bind type fixes the layout behind the returned pointer, so the reader must use the same bind
// type. Null stands for no default as well as for failed memory or an unreadable decimal or time.
void* QWAPI DP_SetDefaultBind(DPinfo* r, long bind_type, const char* text)
{
    if (r == nullptr || text == nullptr || strcmp(text, "none") == 0)
        return nullptr;
    switch (bind_type) {
    case 1: return dup(r, strcmp(text, "spaces") == 0 ? " " : text);
    case 3: {
        auto* v = static_cast<double*>(alloc_zero(r, sizeof(double)));
        if (v) *v = atof(text);
        return v;
    }
    case 4: {
        auto* v = static_cast<PSH_DEC*>(alloc_zero(r, sizeof(PSH_DEC)));
        if (v && !ConvAsciiToDecimal(v, text)) {
            qwstg_fee(r->storage, v);
            return nullptr;
        }
        return v;
    }
    case 7: case 8: case 9: {
        auto* v = static_cast<TimeDefault*>(alloc_zero(r, sizeof(TimeDefault)));
        if (v == nullptr)
            return nullptr;
        if (strcmp(text, "today") == 0) {
            // The time itself stays zeroed; a reader must ask is_today before using it. For a
            // parsed time the zeroed mark makes is_today answer false.
            v->mark = kTodayMark;
            return v;
        }
        const int mode = bind_type == 9 ? SHDT_MODE_DATETIME : bind_type == 7 ? SHDT_MODE_DATE : SHDT_MODE_TIME;
        if (shdtParse(&v->value, text, mode) != 0) {
            qwstg_fee(r->storage, v);
            return nullptr;
        }
        return v;
    }
    case 20: {
        auto* v = static_cast<uint32_t*>(alloc_zero(r, sizeof(uint32_t)));
        // Goes through double, which holds every 32-bit unsigned value exactly, so "4000000000"
        // arrives whole although it exceeds a Windows long.
        if (v) *v = static_cast<uint32_t>(atof(text));
        return v;
    }
    case 21: {
        auto* v = static_cast<float*>(alloc_zero(r, sizeof(float)));
        if (v) *v = static_cast<float>(atof(text));
        return v;
    }
    case 22: {
        auto* v = static_cast<int32_t*>(alloc_zero(r, sizeof(int32_t)));
        if (v) *v = static_cast<int32_t>(atol(text));
        return v;
    }
    default: return dup(r, text);
    }
}
