/* The item-value routines of the script (GetItem..., SetItem, Get/SetItemStatus): the column type
 * checked against the routine (20512 when it does not fit), the item read or written through the
 * workers of the C item entries, a bad row, column or buffer raising 20506, a null item giving a
 * null result. Typed results are returned here; the frame returns the rest. */
#include <string.h>
#include <initializer_list>
#include "grid/data/item_text.h"
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

constexpr long kErrorBadItem = 20506;
constexpr long kErrorTypeMismatch = 20512;

long row(const RoutineCall& c) { return c.arg[0]; }
int column(const RoutineCall& c) { return static_cast<int>(c.arg[1]); }
long buffer(const RoutineCall& c) { return c.given > 2 ? c.arg[2] : static_cast<long>(RF_PRIMARY); }
long original(const RoutineCall& c) { return c.given > 3 ? c.arg[3] : 0; }

bool typeFits(RF_INSTANCE* g, RoutineCall& c, std::initializer_list<int> accepted)
{
    int type = rfColumnTypeWorker(g, column(c));
    for (int t : accepted)
        if (type == t)
            return true;
    rt_error(c.s, kErrorTypeMismatch);
    return false;
}

/* A worker's answer: true for a value; a null item makes the result null, anything else raises
 * 20506. */
bool valueRead(RoutineCall& c, long answer)
{
    if (answer == RF_OK)
        return true;
    if (answer == RF_E_NULL)
        c.result_null = true;
    else
        rt_error(c.s, kErrorBadItem);
    return false;
}

/* A text worker with the grid's storage: the text for the frame (freed there). */
template <class Worker>
long textResult(RoutineCall& c, Worker&& worker)
{
    char* text = nullptr;
    long length = 0;
    if (!valueRead(c, worker(&text, &length)))
        return 0;
    return reinterpret_cast<long>(text);
}

long itemString(RF_INSTANCE* g, RoutineCall& c)
{
    return textResult(c, [&](char** text, long* length) {
        return rfGetItemTextAllocWorker(g, row(c), column(c), text, 0, buffer(c), original(c), length, g->stg, g->stg_pool);
    });
}

/* The date and time getters: the column must be of exactly the requested kind. */
long itemTime(RF_INSTANCE* g, RoutineCall& c, int kind, unsigned short result_type)
{
    if (!typeFits(g, c, {kind}))
        return -1;
    PSH_TIME t{};
    if (!valueRead(c, rfGetItemDateTimeWorker(g, row(c), column(c), &t, buffer(c), original(c))))
        return -1;
    auto* copy = static_cast<PSH_TIME*>(qwstg_alc(reinterpret_cast<const OB_THIS_HEAD*>(c.s)->storage, sizeof t, nullptr));
    if (!copy)
        return -1;
    *copy = t;
    OT_DATA_NODE node{reinterpret_cast<unsigned long>(copy), OT_FLAGS_APART, result_type};
    ot_set_return_val(c.s, &node);
    c.returned = true;
    return 0;
}

} // namespace

long rw_get_item_string(RF_INSTANCE* g, RoutineCall& c)
{
    return typeFits(g, c, {RF_COLTYPE_CHAR}) ? itemString(g, c) : 0;
}

long rw_get_item_formatted(RF_INSTANCE* g, RoutineCall& c)
{
    if (!typeFits(g, c, {RF_COLTYPE_CHAR}))
        return 0;
    if (column(c) > 1000)
        return itemString(g, c);
    return textResult(c, [&](char** text, long* length) {
        return rfFormattedItemText(g, row(c), column(c), text, 0, buffer(c), original(c), length, g->stg, g->stg_pool);
    });
}

long rw_get_item_unformatted(RF_INSTANCE* g, RoutineCall& c)
{
    if (!typeFits(g, c, {RF_COLTYPE_CHAR}))
        return 0;
    if (column(c) <= 1000)
        return itemString(g, c);
    return textResult(c, [&](char** text, long* length) {
        return rfComputedItemText(g, row(c), column(c), text, 0, buffer(c), 0, length, g->stg, g->stg_pool);
    });
}

long rw_get_item_number(RF_INSTANCE* g, RoutineCall& c)
{
    if (!typeFits(g, c, {RF_COLTYPE_NUMBER, RF_COLTYPE_DECIMAL, RF_COLTYPE_REAL, RF_COLTYPE_LONG, RF_COLTYPE_ULONG}))
        return -1;
    double d = -1.0;
    if (!valueRead(c, rfGetItemDoubleWorker(g, row(c), column(c), &d, buffer(c), original(c))))
        return -1;
    ot_set_return_double(c.s, &d, 0);
    c.returned = true;
    return 0;
}

long rw_get_item_decimal(RF_INSTANCE* g, RoutineCall& c)
{
    if (!typeFits(g, c, {RF_COLTYPE_NUMBER, RF_COLTYPE_DECIMAL, RF_COLTYPE_REAL, RF_COLTYPE_LONG, RF_COLTYPE_ULONG}))
        return -1;
    PSH_DEC d{};
    if (!valueRead(c, rfGetItemDecimalWorker(g, row(c), column(c), &d, buffer(c), original(c))))
        return -1;
    ot_set_return_dec(c.s, &d, 0);
    c.returned = true;
    return 0;
}

long rw_get_item_date(RF_INSTANCE* g, RoutineCall& c) { return itemTime(g, c, RF_COLTYPE_DATE, OT_TYPE_DATE); }
long rw_get_item_datetime(RF_INSTANCE* g, RoutineCall& c) { return itemTime(g, c, RF_COLTYPE_DATETIME, OT_TYPE_DATETIME); }
long rw_get_item_time(RF_INSTANCE* g, RoutineCall& c) { return itemTime(g, c, RF_COLTYPE_TIME, OT_TYPE_TIME); }

long rw_get_item_status(RF_INSTANCE* g, RoutineCall& c)
{
    long status = rfGetItemStatusWorker(g, row(c), column(c), c.arg[2]);
    c.result_null = status < 0;
    return status;
}

long rw_set_item_status(RF_INSTANCE* g, RoutineCall& c)
{
    return rfSetItemStatusWorker(g, row(c), column(c), c.arg[2], c.arg[3]);
}

long rw_set_item(RF_INSTANCE* g, RoutineCall& c)
{
    bool mismatch = false;
    long answer = rfSetItemFromScriptValue(g, c.s, row(c), column(c), reinterpret_cast<OT_DATA_NODE*>(c.arg[2]), &mismatch);
    return mismatch ? -1 : answer;
}

} // namespace qw::grid::data

namespace qw::grid::data {

long rw_get_text(RF_INSTANCE* g, RoutineCall&)
{
    long length = 0;
    if (rfGetCurrentTextWorker(g, nullptr, 0, &length) != RF_OK)
        return 0;
    auto* text = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(length) + 1, g->stg_pool));
    if (text && rfGetCurrentTextWorker(g, text, length + 1, nullptr) != RF_OK) {
        qwstg_fee(g->stg, text);
        text = nullptr;
    }
    return reinterpret_cast<long>(text);
}

long rw_set_text(RF_INSTANCE* g, RoutineCall& c) { return rfSetCurrentTextWorker(g, reinterpret_cast<const char*>(c.arg[0])); }

} // namespace qw::grid::data
