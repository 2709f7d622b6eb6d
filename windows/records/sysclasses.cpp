// The control kind of each system class code, from the one table of codes.
#include "windows/windowlayer.h"

namespace qw::windows {

namespace {
struct ClassKind {
    unsigned short code;
    long kind;
};
constexpr ClassKind kClassKinds[] = {
#define FN_SYSCLASS(code, name, kind) {code, kind},
#include "windows/records/sysclasses.def"
#undef FN_SYSCLASS
};
}  // namespace

long control_kind(unsigned short class_code)
{
    for (const ClassKind& row : kClassKinds)
        if (row.code == class_code)
            return row.kind;
    return FN_KIND_WINDOWLESS;
}

}  // namespace qw::windows
