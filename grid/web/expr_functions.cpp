// The expression functions of a page: an expression (validation rule, message, computed field,
// format) compiled into a named client function for the client definitions. The compiler of
// expressions into client script is not part of this engine yet: every expression answers "null"
// (no client function), so the browser leaves validation and computing to the server.
#include "grid/web/web.h"

namespace qw::grid::web {

void CrfHTMLRenderer::WriteExprFunction(RF_HTML_BUFFER*, const char*, const char*, RF_EXPR_NODE*, int,
                                        std::string* out)
{
    *out = "null";
}

}  // namespace qw::grid::web
