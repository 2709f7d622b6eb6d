/* The column-setting routines of the script (value list, format, validation rule, border style,
 * tab order, object position): each calls the worker of its C entry; the text getters read the
 * length first and the text into a block of that length in the grid's pool. */
#include "grid/data/routines.h"

namespace qw::grid::data {

namespace {

int column(const RoutineCall& c) { return static_cast<int>(c.arg[0]); }
const char* text(const RoutineCall& c, int i) { return reinterpret_cast<const char*>(c.arg[i]); }

/* A text of a length worker and a copying worker; "" when the column has none. */
template <class Length, class Copy>
long textOf(RF_INSTANCE* g, Length&& length_of, Copy&& copy)
{
    long length = length_of();
    if (length < 0)
        return 0;
    auto* out = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(length) + 1, g->stg_pool));
    if (out) {
        out[0] = 0;
        copy(out, length + 1);
    }
    return reinterpret_cast<long>(out);
}

} // namespace

long rw_clear_values(RF_INSTANCE* g, RoutineCall& c) { return rfResetColumnValuesWorker(g, column(c)); }

long rw_get_value(RF_INSTANCE* g, RoutineCall& c)
{
    int index = static_cast<int>(c.arg[1]);
    return textOf(g, [&] { return rfColumnValueLength(g, column(c), index); },
                  [&](char* out, long n) { rfColumnValueWorker(g, column(c), index, out, n, nullptr); });
}

long rw_set_value(RF_INSTANCE* g, RoutineCall& c) { return rfSetColumnValueWorker(g, column(c), text(c, 2), static_cast<int>(c.arg[1])); }

long rw_get_format(RF_INSTANCE* g, RoutineCall& c)
{
    return textOf(g, [&] { return rfColumnFormatLength(g, column(c)); },
                  [&](char* out, long n) { rfColumnFormatWorker(g, column(c), out, n, nullptr); });
}

long rw_set_format(RF_INSTANCE* g, RoutineCall& c) { return rfSetColumnFormatWorker(g, column(c), text(c, 1)); }

long rw_get_validate(RF_INSTANCE* g, RoutineCall& c)
{
    return textOf(g, [&] { return rfColumnValidationLength(g, column(c)); },
                  [&](char* out, long n) { rfColumnValidationWorker(g, column(c), out, n, nullptr); });
}

long rw_set_validate(RF_INSTANCE* g, RoutineCall& c) { return rfSetColumnValidationWorker(g, column(c), text(c, 1)); }
long rw_get_border_style(RF_INSTANCE* g, RoutineCall& c) { return rfGetBorderStyleWorker(g, column(c)); }
long rw_set_border_style(RF_INSTANCE* g, RoutineCall& c) { return rfSetBorderStyleWorker(g, column(c), static_cast<int>(c.arg[1])); }
long rw_set_position(RF_INSTANCE* g, RoutineCall& c) { return rfPositionWorker(g, text(c, 0), text(c, 1), c.arg[2]); }

} // namespace qw::grid::data

namespace qw::grid::data {

/* The pointer routines: "" for a grid without a window. */
long rw_get_band_at_pointer(RF_INSTANCE* g, RoutineCall&)
{
    char text[256] = {};
    if (g->hwnd)
        rfGetBandUnderMouseWorker(g, text);
    return reinterpret_cast<long>(qwstg_strdup(g->stg, text, g->stg_pool));
}

long rw_get_object_at_pointer(RF_INSTANCE* g, RoutineCall&)
{
    char text[256] = {};
    if (g->hwnd)
        rfGetObjectUnderMouseWorker(g, text);
    return reinterpret_cast<long>(qwstg_strdup(g->stg, text, g->stg_pool));
}

long rw_ole_activate(RF_INSTANCE* g, RoutineCall& c)
{
    return rfOleActivateItemWorker(g, c.arg[0], static_cast<int>(c.arg[1]), c.arg[2]);
}

} // namespace qw::grid::data
