/* Sorting the primary rows: the sort text's parser with its fast way for plain column keys, the
 * direct-comparison codes of column keys, the comparator handed to the foundation's heap sort, the
 * interactive Sort with its display steps, and the sort dialog (through its installed row).
 * Relies on the expression parser (sort lists, column roots), the row comparator of the evaluator
 * and the presentation's rows of the data hook table. */
#include <ctype.h>
#include <mbstring.h>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>
#include "grid/data/error_frame.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/text_sort_keys.h"
#include "values/values.h"

namespace qw::grid::data {
namespace {

RF_DIALOG_STANDINS g_standins{};
int g_allow_script_calls = 0;

/* The longest column name and number the fast way reads. */
constexpr int kFastNameMax = 49;
constexpr int kFastDigitsMax = 5;

bool nameChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 128; }

int nameCompare(const char* a, const char* b)
{
    if (rfIsMultibyteCP())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b));
    return lstrcmpiA(a, b);
}

/* The column of a name among columns 1 .. count; one past the last for none. */
int columnOfName(const RF_DEFINITION* def, const char* name)
{
    for (int c = 1; c < def->column_limit; ++c)
        if (def->columns[c].name && nameCompare(def->columns[c].name, name) == 0)
            return c;
    return def->column_limit;
}

struct FastKey {
    int column;
    bool descending;
};

/* The fast way over the whole text; false when some character or condition abandons it. */
bool fastKeys(const RF_DEFINITION* def, const char* text, std::vector<FastKey>& keys)
{
    auto* p = reinterpret_cast<const unsigned char*>(text);
    bool mb = rfIsMultibyteCP();
    for (;;) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p)
            return true;
        int column;
        if (isdigit(*p)) {
            char digits[kFastDigitsMax + 1];
            int n = 0;
            while (isdigit(*p)) {
                if (n == kFastDigitsMax)
                    return false;
                digits[n++] = static_cast<char>(*p++);
            }
            digits[n] = 0;
            column = atoi(digits);
        } else if (isalpha(*p) || *p >= 128) {
            char name[kFastNameMax + 1];
            int n = 0;
            while (*p && nameChar(*p)) {
                int width = mb && IsDBCSLeadByte(*p) && p[1] ? 2 : 1;
                if (n + width > kFastNameMax)
                    return false;
                for (int i = 0; i < width; ++i)
                    name[n++] = static_cast<char>(*p++);
            }
            name[n] = 0;
            while (*p == ' ')
                ++p;
            column = columnOfName(def, name);
        } else {
            return false;
        }
        int direction = toupper(*p);
        if (direction != 'A' && direction != 'D')
            return false;
        ++p;
        if (column < 1 || column >= def->column_limit || def->columns[column].compute)
            return false;
        int type = def->columns[column].coltype;
        if (type == RF_COLTYPE_BLOB || type == RF_COLTYPE_BLOB_UNTYPED)
            return false;
        keys.push_back({column, direction == 'D'});
    }
}

RF_SORT_KEYS* newKeyList(RF_EXPR_CONTEXT* ctx, size_t count)
{
    auto* keys = static_cast<RF_SORT_KEYS*>(
        qwstg_alc(ctx->stg, offsetof(RF_SORT_KEYS, keys) + sizeof(RF_SORT_KEY) * count, ctx->pool));
    if (keys)
        keys->count = static_cast<uint16_t>(count);
    return keys;
}

void freeKeyList(RF_INSTANCE* inst, RF_SORT_KEYS* keys)
{
    if (!keys)
        return;
    for (unsigned i = 0; i < keys->count; ++i)
        rfAttrRelease(inst, keys->keys[i].root);
    qwstg_fee(inst->stg, keys);
}

/* The keys of the fast way as column roots; null with *failed when memory ran out or a column
 * type has no plain root (the parser then takes the text). */
RF_SORT_KEYS* fastKeyList(RF_INSTANCE* inst, RF_EXPR_CONTEXT* ctx, const std::vector<FastKey>& fast, bool* failed)
{
    *failed = false;
    if (fast.empty())
        return nullptr;
    RF_SORT_KEYS* keys = newKeyList(ctx, fast.size());
    if (!keys) {
        *failed = true;
        return nullptr;
    }
    for (size_t i = 0; i < fast.size(); ++i) {
        RF_EXPR_NODE* root = rfExprParseColumnNumber(ctx, fast[i].column);
        if (!root) {
            keys->count = static_cast<uint16_t>(i);
            freeKeyList(inst, keys);
            *failed = true;
            return nullptr;
        }
        /* a time column compares as a time: under a datetime root both values would lack a date
         * and every two rows would compare equal */
        if (inst->definition->columns[fast[i].column].coltype == RF_COLTYPE_TIME)
            root->code = RF_ROOT_TIME;
        keys->keys[i].root = root;
        keys->keys[i].descending = fast[i].descending ? 1 : 0;
    }
    return keys;
}

/* The direct-comparison code of a root over a column's current value, 0 for another key. */
uint16_t fastCode(const RF_EXPR_NODE* root, const RF_DEFINITION* def)
{
    auto* child = reinterpret_cast<const RF_EXPR_ROOT*>(root)->expr;
    if (!child || child->code < RF_COL_NUMBER || child->code > RF_COL_DATETIME)
        return 0;
    auto* ref = reinterpret_cast<const RF_EXPR_COLREF*>(child);
    if (ref->original || ref->row_offset || ref->column < 1 || ref->column >= def->column_limit)
        return 0;
    int type = def->columns[ref->column].coltype;
    bool dated = type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME || type == RF_COLTYPE_DATETIME;
    switch (root->code) {
    case RF_ROOT_NUMBER:
        if (child->code != RF_COL_NUMBER)
            return 0;
        switch (type) {
        case RF_COLTYPE_DECIMAL:
            return 224;
        case RF_COLTYPE_LONG:
            return 225;
        case RF_COLTYPE_REAL:
            return 226;
        case RF_COLTYPE_ULONG:
            return 227;
        default:
            return 219;
        }
    case RF_ROOT_STRING:
        return child->code == RF_COL_STRING ? 220 : 0;
    case RF_ROOT_DATETIME:
        return dated ? 221 : 0;
    case RF_ROOT_DATE:
        return dated ? 222 : 0;
    case RF_ROOT_TIME:
        return dated ? 223 : 0;
    default:
        return 0;
    }
}

uint16_t rootOfFastCode(uint16_t code)
{
    switch (code) {
    case 220:
        return RF_ROOT_STRING;
    case 221:
        return RF_ROOT_DATETIME;
    case 222:
        return RF_ROOT_DATE;
    case 223:
        return RF_ROOT_TIME;
    default:
        return RF_ROOT_NUMBER; /* 219, 224 to 227 */
    }
}

struct SortContext {
    RF_EVAL_CONTEXT eval;
    const RF_SORT_KEYS* keys;
};

int QWAPI tableSortCmp(void* user, void* a, void* b)
{
    auto* sc = static_cast<SortContext*>(user);
    for (unsigned k = 0; k < sc->keys->count; ++k) {
        const RF_SORT_KEY& key = sc->keys->keys[k];
        if (!key.root)
            continue;
        int null_seen = 1;
        int r = rfCompareRows(&sc->eval, key.root, static_cast<RF_ROW*>(a), static_cast<RF_ROW*>(b), &null_seen);
        if (r)
            return key.descending && !null_seen ? -r : r;
    }
    return 0;
}

/* The keys keep their direct codes only while the sort runs, whatever leaves it. */
struct FastCodes {
    FastCodes(RF_SORT_KEYS* keys, const RF_DEFINITION* def) : keys_(keys), def_(def)
    {
        rfSortKeysFast(keys_, def_, 1);
    }
    ~FastCodes() { rfSortKeysFast(keys_, def_, 0); }
    FastCodes(const FastCodes&) = delete;
    FastCodes& operator=(const FastCodes&) = delete;
    RF_SORT_KEYS* keys_;
    const RF_DEFINITION* def_;
};

/* Keys that all compare items held in memory: the comparator reads the item slots itself. */
struct DirectKey {
    uint16_t code;
    uint16_t column;
    bool descending;
};
struct DirectKeys {
    std::vector<DirectKey> keys;
};

template <class T>
int ordered(const void* a, const void* b)
{
    T x = *static_cast<const T*>(a), y = *static_cast<const T*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

/* One direct key of two rows, its direction applied. */
int directKeyCmp(const DirectKey& key, const RF_ROW* a, const RF_ROW* b)
{
    {
        auto* va = reinterpret_cast<const void*>(a->items[key.column]);
        auto* vb = reinterpret_cast<const void*>(b->items[key.column]);
        if (!va || !vb) {
            if (va == vb)
                return 0;
            return !va ? -1 : 1; /* a null comes first in both directions */
        }
        int r;
        switch (key.code) {
        case 219: r = ordered<double>(va, vb); break;
        case 220: r = rfCmpString(static_cast<const char*>(va), static_cast<const char*>(vb)); break;
        case 221: r = rfCmpDateTime(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb)); break;
        case 222: r = rfCmpDate(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb)); break;
        case 223: r = rfCmpTime(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb)); break;
        case 224: {
            int d = CompareDecimal(static_cast<const PSH_DEC*>(va), static_cast<const PSH_DEC*>(vb));
            r = d < 0 ? -1 : d > 0 ? 1 : 0;
            break;
        }
        case 225: r = ordered<int32_t>(va, vb); break;
        case 226: r = ordered<float>(va, vb); break;
        default: r = ordered<uint32_t>(va, vb); break;
        }
        return key.descending ? -r : r;
    }
}

int QWAPI directSortCmp(void* user, void* a, void* b)
{
    for (const DirectKey& key : static_cast<DirectKeys*>(user)->keys)
        if (int r = directKeyCmp(key, static_cast<RF_ROW*>(a), static_cast<RF_ROW*>(b)))
            return r;
    return 0;
}

/* The locale's sort keys of a sort's text keys are made once per row before it (text_sort_keys.h).
 * The sort then runs over records of the row, its text keys and 64-bit numbers of its first two
 * keys that order as the keys do where they can tell two rows apart (the comparison goes on to the
 * keys themselves where they cannot). Every two records compare as their rows would, so the same
 * sort leaves the rows in the same order, with the record rather than the row's items in the cache. */
struct KeyedRow {
    uint64_t first; /* see keyOrder: of the first key */
    RF_ROW* row;
    TextKey* texts; /* the sort keys of the text keys, in their order among the keys */
};
/* The record of a sort that carries the second key's number too (where the first key's number
 * can settle the first key, or the first key is a text, whose equal texts then leave the second
 * key to the number); the others stay 16 bytes, four to a cache line. */
struct KeyedRow2 : KeyedRow {
    uint64_t second;
};

/* A datetime's day and time as one number that orders as rfCmpDateTime does (a value without a
 * time counts as midnight); false for a time field outside the clock or a day too far off. */
constexpr int kStampTimeBits = 37; /* microseconds of a day: below 2^37 */
constexpr long kStampDayBias = 1L << 25;
bool stampOrder(const PSH_TIME& t, uint64_t& order)
{
    long day = sh_cal_day_number(t.year + PSH_TIME_YEAR_BASE, t.month + 1, t.day) + kStampDayBias;
    if (day < 1 || day >= 2 * kStampDayBias)
        return false;
    uint64_t time = 0;
    if (rfHasTime(t)) {
        if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.usec < 0 || t.usec > 999999)
            return false;
        time = (t.hour * 3600u + t.minute * 60u + t.second) * 1000000ull + static_cast<uint32_t>(t.usec);
    }
    order = static_cast<uint64_t>(day) << kStampTimeBits | time;
    return true;
}

/* The number of one key of a row: 0 for a null item, else 1 + a number that never orders two
 * items against their comparison in the key's direction; two rows with different numbers compare
 * as their numbers do, two with equal ones are compared by the key itself unless the key's number
 * is exact (exactOrder). The text is the key's own sort key for a text key. A datetime key takes
 * its day and time while *stamp holds, which turns false at a value that has no such number (the
 * key's numbers are then made again from the days alone). */
uint64_t keyOrder(const DirectKey& key, const RF_ROW* row, const TextKey* text, bool* stamp)
{
    const void* v = reinterpret_cast<const void*>(row->items[key.column]);
    if (!v)
        return 0;
    uint64_t order = 0;
    switch (key.code) {
    case 220: /* the first eight bytes of the sort key, a shorter one filled with zeros */
        for (uint32_t i = 0; i < 8; ++i)
            order = order << 8 | (i < text->size ? text->bytes[i] : 0);
        break;
    case 221: /* the day and the time, or the day where the time decides among equal days */
    case 222: {
        auto* t = static_cast<const PSH_TIME*>(v);
        if (!rfHasDate(*t))
            break; /* a value without a date: before every date, after them when descending, as it compares */
        if (key.code == 221 && *stamp && stampOrder(*t, order))
            break;
        if (key.code == 221)
            *stamp = false;
        order = static_cast<uint64_t>(
            sh_cal_day_number(t->year + PSH_TIME_YEAR_BASE, t->month + 1, t->day) + 0x80000000LL);
        break;
    }
    case 225: order = static_cast<uint32_t>(*static_cast<const int32_t*>(v)) ^ 0x80000000u; break;
    case 227: order = *static_cast<const uint32_t*>(v); break;
    default: return 1; /* the keys decide */
    }
    if (key.descending)
        order = ~order;
    return order == UINT64_MAX ? order : order + 1;
}

bool hasKeyOrder(uint16_t code) { return code == 220 || code == 221 || code == 222 || code == 225 || code == 227; }

/* Whether equal numbers of a key mean the key compares equal: a long, an unsigned long, a date
 * compared as a date (every date, also one outside the calendar, compares as its day number does;
 * a null item has 0, a value without a date a number no date has, and two of either compare
 * equal), and a datetime whose numbers all hold its day and time. */
bool exactOrder(uint16_t code, bool stamp)
{
    return code == 222 || code == 225 || code == 227 || (code == 221 && stamp);
}

/* What the numbers of a sort's records settle: the keys the comparison of two records with equal
 * numbers goes on from, and the text keys among those passed over. */
struct KeyedPlan {
    const DirectKeys* direct;
    bool second;      /* the records' second numbers count */
    size_t from;      /* the first key compared by itself when the numbers are equal */
    size_t from_text; /* its text key's index */
    /* where the first key is a text compared by itself: the records' second numbers stand for the
     * second key once the texts are equal, which settle it when exact */
    bool second_after_text;
    bool second_exact;
};

template <class Record>
int QWAPI keyedSortCmp(void* user, void* a, void* b)
{
    auto* plan = static_cast<const KeyedPlan*>(user);
    auto* ka = static_cast<Record*>(a);
    auto* kb = static_cast<Record*>(b);
    if (ka->first != kb->first)
        return ka->first < kb->first ? -1 : 1;
    if constexpr (std::is_same_v<Record, KeyedRow2>)
        if (plan->second && ka->second != kb->second)
            return ka->second < kb->second ? -1 : 1;
    const std::vector<DirectKey>& keys = plan->direct->keys;
    size_t text = plan->from_text;
    for (size_t k = plan->from; k < keys.size(); ++k) {
        const DirectKey& key = keys[k];
        if constexpr (std::is_same_v<Record, KeyedRow2>)
            if (k == 1 && plan->second_after_text) {
                if (ka->second != kb->second)
                    return ka->second < kb->second ? -1 : 1;
                if (plan->second_exact)
                    continue;
            }
        if (key.code != 220) {
            if (int r = directKeyCmp(key, ka->row, kb->row))
                return r;
            continue;
        }
        const TextKey& x = ka->texts[text];
        const TextKey& y = kb->texts[text];
        ++text;
        if (!x.bytes || !y.bytes) {
            if (x.bytes == y.bytes)
                continue;
            return !x.bytes ? -1 : 1; /* a null comes first in both directions */
        }
        if (int r = compareKeys(x, y))
            return key.descending ? -r : r;
    }
    return 0;
}

/* The plan of a sort's records once their numbers are made: the second number counts when the
 * first is exact; each exact number passes its key over. */
KeyedPlan keyedPlan(const DirectKeys& direct, const bool stamp[2], bool carried)
{
    const std::vector<DirectKey>& keys = direct.keys;
    KeyedPlan plan{&direct, false, 0, 0, false, false};
    if (!exactOrder(keys[0].code, stamp[0])) {
        if (carried && keys[0].code == 220 && keys.size() > 1 && hasKeyOrder(keys[1].code)) {
            plan.second_after_text = true;
            plan.second_exact = exactOrder(keys[1].code, stamp[1]);
        }
        return plan;
    }
    plan.from = 1;
    if (carried && keys.size() > 1 && hasKeyOrder(keys[1].code)) {
        plan.second = true;
        if (exactOrder(keys[1].code, stamp[1]))
            plan.from = 2;
    }
    for (size_t k = 0; k < plan.from; ++k)
        plan.from_text += keys[k].code == 220;
    return plan;
}

/* Whether the rows go through keyed records: text keys need them, and a first key that has a
 * number is compared without reading the rows. */
bool keyedSort(const DirectKeys& direct)
{
    if (direct.keys.empty())
        return false;
    for (const DirectKey& key : direct.keys)
        if (key.code == 220)
            return !rfIsMultibyteCP();
    return hasKeyOrder(direct.keys[0].code);
}

/* Whether a sort's records carry the second key's number: where the first key's could be exact. */
bool carriesSecond(const DirectKeys& direct)
{
    return direct.keys.size() > 1 && hasKeyOrder(direct.keys[1].code) &&
           (exactOrder(direct.keys[0].code, false) || direct.keys[0].code == 221 || direct.keys[0].code == 220);
}

/* Sorts the rows through their keyed records; false (nothing moved) when the memory for the keys
 * or a key itself could not be had. */
/* How many rows ahead the making of the keyed records asks for rows. */
constexpr int32_t kKeyAhead = 16;

template <class Record>
bool sortKeyed(RF_ROW** rows, int32_t count, DirectKeys& direct)
{
    constexpr bool second = std::is_same_v<Record, KeyedRow2>;
    size_t texts = 0;
    for (const DirectKey& key : direct.keys)
        texts += key.code == 220;
    const size_t second_text = direct.keys[0].code == 220 ? 1 : 0; /* the second key's text key */
    bool stamp[2] = {true, true};
    try {
        std::vector<TextKey> keys(static_cast<size_t>(count) * texts);
        std::vector<Record> keyed(static_cast<size_t>(count));
        std::vector<void*> order(static_cast<size_t>(count));
        KeyArena arena;
        for (int32_t i = 0; i < count; ++i) {
            /* the rows ahead: the head of the one far ahead, and the values of the keys of the one
             * half as far, whose head was asked for then (fixed-size values lie apart from it, in
             * the row's hot record) */
            if (i + kKeyAhead < count)
                rfRowPrefetch(rows[i + kKeyAhead]);
            if (i + kKeyAhead / 2 < count)
                for (const DirectKey& key : direct.keys)
                    rfPrefetch(reinterpret_cast<const void*>(rows[i + kKeyAhead / 2]->items[key.column]));
            Record& k = keyed[static_cast<size_t>(i)];
            k.row = rows[i];
            k.texts = keys.data() + static_cast<size_t>(i) * texts;
            size_t t = 0;
            for (const DirectKey& key : direct.keys) {
                if (key.code != 220)
                    continue;
                auto* text = reinterpret_cast<const char*>(rows[i]->items[key.column]);
                k.texts[t] = {nullptr, 0};
                if (text && !makeSortKey(text, arena, k.texts[t]))
                    return false;
                ++t;
            }
            k.first = keyOrder(direct.keys[0], rows[i], k.texts, &stamp[0]);
            if constexpr (second)
                k.second = keyOrder(direct.keys[1], rows[i], k.texts + second_text, &stamp[1]);
            order[static_cast<size_t>(i)] = &k;
        }
        /* a datetime key that met a value without a day-and-time number: all its numbers by days */
        for (Record& k : keyed) {
            if (!stamp[0] && direct.keys[0].code == 221)
                k.first = keyOrder(direct.keys[0], k.row, k.texts, &stamp[0]);
            if constexpr (second)
                if (!stamp[1] && direct.keys[1].code == 221)
                    k.second = keyOrder(direct.keys[1], k.row, k.texts + second_text, &stamp[1]);
        }
        const KeyedPlan plan = keyedPlan(direct, stamp, second);
        sh_hugeheapsort_param_direct(const_cast<KeyedPlan*>(&plan), order.data(), count, keyedSortCmp<Record>);
        for (int32_t i = 0; i < count; ++i)
            rows[i] = static_cast<Record*>(order[static_cast<size_t>(i)])->row;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

/* The direct keys of the list (its roots carrying their direct codes), or false when a key needs
 * the evaluator or the items live on disk. */
bool directKeys(const RF_SORT_KEYS* keys, const RF_DEFINITION* def, DirectKeys& out)
{
    if (def->storage_mode != RF_STORAGE_MEMORY)
        return false;
    for (unsigned k = 0; k < keys->count; ++k) {
        const RF_EXPR_NODE* root = keys->keys[k].root;
        if (!root)
            continue;
        if (root->code < RF_SORT_KEY_FIRST || root->code > RF_SORT_KEY_LAST)
            return false;
        auto* ref = reinterpret_cast<const RF_EXPR_COLREF*>(reinterpret_cast<const RF_EXPR_SORTKEY*>(root)->column);
        out.keys.push_back({root->code, ref->column, keys->keys[k].descending != 0});
    }
    return true;
}

void sortPrimary(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    rfHotRowsCut(primary, 0); /* the rows move: the quiet case's array is made again when asked for */
    SortContext sc{rfEvalContext(inst, 0), def->sort};
    FastCodes codes(def->sort, def);
    /* the runtime's own comparators go to the direct heap sort, whatever the count */
    DirectKeys direct;
    if (sc.eval.source == def && directKeys(def->sort, def, direct)) {
        bool keyed = keyedSort(direct) && (carriesSecond(direct) ? sortKeyed<KeyedRow2> : sortKeyed<KeyedRow>)(
                                              primary.rows, primary.count, direct);
        if (!keyed)
            sh_hugeheapsort_param_direct(&direct, reinterpret_cast<void**>(primary.rows), primary.count,
                                         directSortCmp);
    } else
        sh_hugeheapsort_param_direct(&sc, reinterpret_cast<void**>(primary.rows), primary.count, tableSortCmp);
    rfRowsMovedForBlobs(inst, 0);
}

bool hasRows(const RF_INSTANCE* inst)
{
    const RF_DEFINITION* def = inst->definition;
    return def && def->sort && def->sort->count && def->buffers[RF_PRIMARY].count > 0;
}

/* The text of one key for the dialog: the root's source text. */
const char* keyText(const RF_SORT_KEY& key)
{
    auto* root = reinterpret_cast<const RF_EXPR_ROOT*>(key.root);
    return root && root->text ? root->text : "";
}

}  // namespace
}  // namespace qw::grid::data

using namespace qw::grid::data;

RF_DIALOG_STANDINS rfExchangeDialogStandIns(const RF_DIALOG_STANDINS& standins)
{
    RF_DIALOG_STANDINS old = g_standins;
    g_standins = standins;
    return old;
}

const RF_DIALOG_STANDINS& rfDialogStandIns() { return g_standins; }

void rfAllowDialogScriptCalls(int allow) { g_allow_script_calls = allow ? 1 : 0; }
int rfDialogScriptCallsAllowed() { return g_allow_script_calls; }

void rfSortKeysFast(RF_SORT_KEYS* keys, const RF_DEFINITION* def, int on)
{
    for (unsigned k = 0; keys && k < keys->count; ++k) {
        RF_EXPR_NODE* root = keys->keys[k].root;
        if (!root)
            continue;
        if (on) {
            if (uint16_t code = fastCode(root, def))
                root->code = code;
        } else if (root->code >= RF_SORT_KEY_FIRST && root->code <= RF_SORT_KEY_LAST) {
            root->code = rootOfFastCode(root->code);
        }
    }
}

char* rfSortDialogRun(RF_INSTANCE* inst)
{
    if (!inst || (inst->model_flags & RF_MODEL_NOUSERPROMPT))
        return nullptr;
    std::vector<const char*> texts;
    std::string letters;
    if (RF_SORT_KEYS* keys = inst->definition ? inst->definition->sort : nullptr)
        for (unsigned k = 0; k < keys->count; ++k) {
            texts.push_back(keyText(keys->keys[k]));
            letters.push_back(keys->keys[k].descending ? 'd' : 'a');
        }
    RF_SORT_DIALOG record{inst, texts.data(), letters.c_str(), static_cast<int>(texts.size())};
    if (!g_standins.sort)
        return nullptr;
    HWND top = inst->hwnd ? GetAncestor(inst->hwnd, GA_ROOT) : nullptr;
    if (top)
        EnableWindow(top, FALSE);
    int ok = g_standins.sort(&record);
    if (top)
        EnableWindow(top, TRUE);
    if (!ok)
        return nullptr;
    /* each key: its text, a space, its letter and a space; OK without keys clears the sort */
    size_t length = 0;
    for (int k = 0; k < record.count; ++k)
        if (record.texts[k] && *record.texts[k])
            length += strlen(record.texts[k]) + 3;
    auto* answer = static_cast<char*>(qwstg_alc(inst->stg, length + 2, inst->stg_pool));
    if (!answer)
        return nullptr;
    char* out = answer;
    for (int k = 0; k < record.count; ++k) {
        const char* key = record.texts[k];
        if (!key || !*key)
            continue;
        size_t n = strlen(key);
        memcpy(out, key, n);
        out += n;
        *out++ = ' ';
        *out++ = record.letters && record.letters[k] ? static_cast<char>(tolower(record.letters[k])) : 'a';
        *out++ = ' ';
    }
    if (out == answer)
        *out++ = ' ';
    *out = 0;
    return answer;
}

namespace qw::grid::data {
namespace {

/* Where a sort text comes from: the application's script, the dialog (where an end user typed it;
 * the application may allow script calls there), or outside the application (never allowed). */
enum class SortSource { Script, Dialog, Outside };

/* Parses the text into *target. */
int parseSortText(RF_INSTANCE* inst, RF_EXPR_CONTEXT* ctx, const char* text, RF_SORT_KEYS** target, int parse_flag,
                  SortSource source)
{
    const bool typed = source == SortSource::Outside || (source == SortSource::Dialog && !g_allow_script_calls);
    std::vector<FastKey> fast;
    RF_SORT_KEYS* keys = nullptr;
    bool parsed = false;
    if (fastKeys(inst->definition, text, fast)) {
        bool failed;
        keys = fastKeyList(inst, ctx, fast, &failed);
        parsed = !failed;
    }
    if (!parsed) {
        const char* saved_text = ctx->text;
        uint8_t saved_user = ctx->user_text;
        ctx->text = text;
        ctx->user_text = typed ? 1 : saved_user;
        keys = rfExprParseSortKeys(ctx, parse_flag);
        ctx->text = saved_text;
        ctx->user_text = saved_user;
        if (!keys)
            return -1;
    }
    inst->state_flags |= RF_STATE_SORT_SET;
    freeKeyList(inst, *target);
    if (keys && keys->count == 0) {
        qwstg_fee(inst->stg, keys);
        keys = nullptr;
    }
    *target = keys;
    return 1;
}

}  // namespace
}  // namespace qw::grid::data

int rfParseSortSpec(RF_INSTANCE* inst, RF_EXPR_CONTEXT* ctx, const char* text, RF_SORT_KEYS** target,
                    int parse_flag)
{
    if (!inst || !inst->definition || !ctx || !target)
        return -1;
    if (text)
        return parseSortText(inst, ctx, text, target, parse_flag, SortSource::Script);
    char* dialog_text = rfSortDialogRun(inst);
    if (!dialog_text)
        return -1;
    int r = parseSortText(inst, ctx, dialog_text, target, parse_flag, SortSource::Dialog);
    rfPoolFree(inst, dialog_text);
    return r;
}

int rfSortRows(RF_INSTANCE* inst, int relayout)
{
    if (!inst || !hasRows(inst))
        return 0;
    sortPrimary(inst);
    if (relayout && rfDataHooks().layout_pages)
        rfDataHooks().layout_pages(inst, 0);
    return 1;
}

int rfSortAll(RF_INSTANCE* inst)
{
    if (!inst || !hasRows(inst))
        return 0;
    RF_DEFINITION* def = inst->definition;
    const auto& hooks = rfDataHooks();
    def->sort_count++;
    std::optional<RF_WAIT_CURSOR> wait; /* a grid with a window shows it */
    if (inst->hwnd)
        wait.emplace();
    bool richtext = inst->presentation_style == RF_STYLE_RICHTEXT;
    if (!richtext && inst->edit_hwnd && rfOpAcceptText(inst, 0, 0) < 0)
        return -1;
    sortPrimary(inst);
    if (!richtext) {
        if (hooks.layout_pages)
            hooks.layout_pages(inst, 0);
        def->first_visible_row = 0;
        inst->vscroll_y = 0;
        if (hooks.update_row_positions)
            hooks.update_row_positions(inst);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(inst);
        if (hooks.set_focus_cell)
            hooks.set_focus_cell(inst, 0, def->current_column, 1);
        if (inst->hwnd)
            SendMessageA(inst->hwnd, WM_VSCROLL, SB_TOP, 0);
    }
    rfAggrRecalcTable(inst);
    rfInvalidateComputes(inst);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(inst, nullptr, 1);
    return 1;
}

/* ---- the operations */

long rfOpSort(RF_INSTANCE* inst)
{
    RF_GRID_SCOPE scope(inst, true);
    if (!scope.instance || !scope.instance->definition)
        return -1;
    long result = rfSortAll(scope.instance);
    rfShareRowsChanged(scope.instance, 1);
    if (rfIsNestedChild(scope.instance))
        rfNestSyncChild(scope.instance);
    return result;
}

namespace {

long setSort(RF_INSTANCE* inst, const char* text, qw::grid::data::SortSource source)
{
    using qw::grid::data::SortSource;
    RF_GRID_SCOPE scope(inst, true);
    RF_INSTANCE* g = scope.instance;
    if (!g || !g->definition)
        return -1;
    RF_EXPR_CONTEXT* ctx = g->expr_context ? g->expr_context : rfExprContext(g);
    if (!ctx)
        return -1;
    RF_DEFINITION* def = g->definition;
    /* the text Describe answers: the one given, or the one the dialog made */
    char* answered = nullptr;
    if (!text) {
        answered = rfSortDialogRun(g);
        if (!answered)
            return -1;
        text = answered;
    }
    int r = parseSortText(g, ctx, text, &def->sort, 1, answered ? SortSource::Dialog : source);
    if (r > 0) {
        char* copy = qwstg_strdup(g->stg, text, g->stg_pool);
        if (copy) {
            qwstg_fee(g->stg, def->sort_text);
            def->sort_text = copy;
        }
    }
    rfPoolFree(g, answered);
    return r;
}

}  // namespace

long rfOpSetSort(RF_INSTANCE* inst, const char* text)
{
    return setSort(inst, text, qw::grid::data::SortSource::Script);
}

long rfOpSetSortFromUser(RF_INSTANCE* inst, const char* text)
{
    // A null text would open the dialog: text from outside always names its keys.
    return setSort(inst, text ? text : "", qw::grid::data::SortSource::Outside);
}
