// The text of an OLE failure code, looked up in the one table of codes and texts.
#include "ole/messages.h"

#include <algorithm>
#include <iterator>

namespace qw::ole {
namespace {

struct Row {
    long code;
    const char* text;
};

constexpr Row kRows[] = {
#define QW_OLE_ERROR(code, text) {code, text},
#include "ole/error_texts.def"
#undef QW_OLE_ERROR
};

} // namespace

const char* ErrorText(long code)
{
    const auto row = std::find_if(std::begin(kRows), std::end(kRows), [code](const Row& r) { return r.code == code; });
    return row == std::end(kRows) ? nullptr : row->text;
}

} // namespace qw::ole
