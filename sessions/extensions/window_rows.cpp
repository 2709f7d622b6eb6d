// The window-layer rows of the native-extension layer.
#include "sessions/extensions/window_rows.h"

namespace qw::ext {
namespace {
constinit qw::foundation::HookTable<OB_EXT_WINDOW_ROWS> g_table;
}

void install_ext_window_rows(const OB_EXT_WINDOW_ROWS& rows) { g_table.install(rows); }

const OB_EXT_WINDOW_ROWS& ext_window_rows() { return g_table.rows(); }

OB_EXT_WINDOW_ROWS exchange_ext_window_rows(const OB_EXT_WINDOW_ROWS& rows) { return g_table.exchange(rows); }
}  // namespace qw::ext
