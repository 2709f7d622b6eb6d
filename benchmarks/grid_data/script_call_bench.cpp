// A filter that calls a global script function for every row beside the interpreter's own cost
// of the same calls: 10,000 rows of n = 1 .. 10,000 in a grid compiled in a session whose library
// list holds f_even(double) returning boolean (n mod 2 = 0). System: SetFilter "f_even(n)" +
// Filter, which finds the function again and calls it for each row; reference: 10,000
// ot_func_call on one call record found once, with the same argument values. Both check that
// 5,000 rows are even.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "interpreter/interpreter.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/qwlib/vtable.h"

namespace {

constexpr int32_t kRows = 10000;

/* The library of f_even, written into the temporary folder once. */
std::string Library()
{
    qwlib::Group g("f_even");
    g.glbsyms.push_back({"f_even", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.glbsyms.push_back({"f_even", 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
    qwlib::Typedef t;
    t.cls("f_even_root", 0x8000);
    t.cls("f_even", 0x8001)
        .super(0x8000)
        .function("f_even", qwlib::T_BOOL)
        .arg("an", qwlib::T_DOUBLE)
        .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(2)\n SM_MOD_DOUBLE\n"
              " SM_PUSH_CONST_DOUBLE double(0)\n SM_EQ_DOUBLE\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("f_even.fun", g.serialize());
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "qw_bench_f_even_" + std::to_string(GetCurrentProcessId()) + ".qwd";
    return lib.write_file(path) ? path : "";
}

/* The session with the library on its list, and the grid of the rows compiled in it. */
struct Setting {
    qwt::TestSession session;
    std::string library;
    RF_INSTANCE* grid = nullptr;
    std::vector<RF_ROW*> rows;
    std::vector<double> values;
};

Setting& Set()
{
    static Setting* set = [] {
        qw::qwrfeng::install_wiring();
        auto* d = new Setting;
        d->session.get()->gc_time_limit = 0x7FFFFFFF;
        d->library = Library();
        const char* names[] = {d->library.c_str()};
        if (d->library.empty() || ob_set_liblist(d->session, names, 1) != 1)
            return d;
        char error[RF_COMPILE_ERROR_SIZE];
        d->grid = rfCompile("release 9;\ntable(column=(type=number name=n))\n", error, d->session.get(), 0);
        RF_INSTANCE* g = d->grid;
        if (!g)
            return d;
        for (int32_t r = 0; r < kRows; ++r) {
            auto* n = static_cast<double*>(qwstg_alc(g->stg, sizeof(double), g->stg_pool));
            *n = r + 1;
            rfRowStoreItem(g, r, 1, n);
            d->values.push_back(r + 1);
        }
        const RF_BUFFER& primary = g->definition->buffers[RF_PRIMARY];
        d->rows.assign(primary.rows, primary.rows + primary.count);
        return d;
    }();
    return *set;
}

void RestoreRows()
{
    Setting& d = Set();
    RF_DEFINITION* def = d.grid->definition;
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    memcpy(primary.rows, d.rows.data(), d.rows.size() * sizeof(RF_ROW*));
    primary.count = static_cast<int32_t>(d.rows.size());
    RF_BUFFER& filtered = def->buffers[RF_FILTER];
    memset(filtered.rows, 0, sizeof(RF_ROW*) * static_cast<size_t>(filtered.count));
    filtered.count = 0;
}

void GridScriptFilter(benchmark::State& state)
{
    Setting& d = Set();
    if (!d.grid)
        return state.SkipWithError("no grid in the session");
    int32_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreRows();
        state.ResumeTiming();
        rfOpSetFilter(d.grid, "f_even(n)");
        rfOpFilter(d.grid);
        kept = d.grid->definition->buffers[RF_PRIMARY].count;
    }
    if (kept != kRows / 2)
        state.SkipWithError(("the filter kept " + std::to_string(kept) + " rows").c_str());
}

void InterpreterCalls(benchmark::State& state)
{
    Setting& d = Set();
    obthis* s = d.session.get();
    const unsigned short types[] = {OT_TYPE_DOUBLE};
    unsigned short ret = 0;
    unsigned long status = 9;
    OB_FUNCCALL_INFO* info = ob_func_search(s, "f_even", types, 1, &ret, &status);
    if (!info)
        return state.SkipWithError("f_even not found");
    int32_t even = 0;
    for (auto _ : state) {
        even = 0;
        for (double& value : d.values) {
            void* args[] = {&value};
            OT_DATA_NODE* r = ot_func_call(s, info, args);
            if (r && !ot_node_is_null(r) && r->data)
                ++even;
            ot_free_out_node(s, r);
        }
    }
    ob_del_funccall_info(s, info);
    if (even != kRows / 2)
        state.SkipWithError(("the calls found " + std::to_string(even) + " even values").c_str());
}

}  // namespace

QW_BENCHMARK_PAIR(gridScriptFilter, GridScriptFilter, InterpreterCalls,
                  "10,000 ot_func_call of f_even on one call record found once, with the same values")
    ->Unit(benchmark::kMillisecond);
