// A host's callback reached from inside a pass over a grid's rows (a graph's load, the OLE send),
// for the tests of what such a callback may do: the item format that lookupdisplay calls, planted
// over the wired one, runs the armed change once at the first row it formats (or, armed after the
// sort, at the first formatted while no row stands in for a comparison) and keeps its answer.
#ifndef QW_TESTS_SUPPORT_FORMAT_CHANGE_H
#define QW_TESTS_SUPPORT_FORMAT_CHANGE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <utility>

#include "grid/expr/eval/eval.h"

namespace qwt {

inline const RF_EVAL_HOOKS* g_format_wired = nullptr;
inline std::function<long()> g_change;
inline bool g_change_after_sort = false;
inline long g_change_answer = 0;

inline void formatThenChange(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    g_format_wired->format_item_for_display(grid, out, size, row, column);
    if (g_change && !(g_change_after_sort && grid->row_stand_in)) {
        auto change = std::move(g_change);
        g_change = nullptr;
        g_change_answer = change();
    }
}

// Runs work with the item format planted and the change armed: whether the change ran (its answer
// is g_change_answer then).
template <class Work>
bool whileFormatChanges(std::function<long()> change, Work&& work, bool after_sort = false)
{
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.format_item_for_display = formatThenChange;
    const RF_EVAL_HOOKS wired = rfEvalExchangeHooks(rows);
    g_format_wired = &wired;
    g_change = std::move(change);
    g_change_after_sort = after_sort;
    g_change_answer = 0;
    work();
    const bool ran = !g_change;
    g_change = nullptr;
    rfEvalExchangeHooks(wired);
    return ran;
}

}  // namespace qwt

#endif
