/* The table of evaluation's calls up to the folders above it (see eval.h). */
#include "grid/expr/eval/eval.h"

namespace {
constinit qw::foundation::HookTable<RF_EVAL_HOOKS> g_hooks;
}

void rfEvalInstallHooks(const RF_EVAL_HOOKS& rows)
{
    g_hooks.install(rows);
}

RF_EVAL_HOOKS rfEvalExchangeHooks(const RF_EVAL_HOOKS& rows)
{
    return g_hooks.exchange(rows);
}

const RF_EVAL_HOOKS& rfEvalHooks()
{
    return g_hooks.rows();
}
