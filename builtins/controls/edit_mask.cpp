// The edit mask built-ins: GetData, the typed value of the mask written into a variable whose
// type fits the mask's data type, and SetMask, a new mask of a data type compiled into the
// control's edit-mask context and kept in the object's fields 41 (data type) and 42 (mask text).
// Relies on the control call of this folder, the edit-mask engine's value and mask entries, the
// foundation's number normalisation and the interpreter's reference assignments.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "foundation/foundation.h"
#include "objects/instances/local/local.h"
#include "values/editmask.h"
#include "values/values.h"

namespace qw::builtins::controls {

namespace {

constexpr unsigned long kDataTypeField = 41, kMaskField = 42;

// The variable types that can take a value of the mask's data type.
bool fits(int kind, unsigned short variable)
{
    switch (kind) {
    case QWE_KIND_STRING: return variable == OT_TYPE_STRING;
    case QWE_KIND_NUMBER:
    case QWE_KIND_DECIMAL: return variable == OT_TYPE_DOUBLE || variable == OT_TYPE_DEC;
    case QWE_KIND_DATE: return variable == OT_TYPE_DATE;
    case QWE_KIND_TIME: return variable == OT_TYPE_TIME;
    case QWE_KIND_DATETIME: return variable == OT_TYPE_DATETIME;
    default: return false;
    }
}

void assign(obthis* s, const RefArg& ref, int kind, const void* block)
{
    if (kind == QWE_KIND_DATE || kind == QWE_KIND_TIME || kind == QWE_KIND_DATETIME) {
        auto* copy = static_cast<PSH_TIME*>(new_result_data(s, sizeof(PSH_TIME)));
        if (!copy)
            return;
        memcpy(copy, block, sizeof(PSH_TIME));
        ot_assign_ref_date(s, ref.pack, copy, 0);
        return;
    }
    const char* text = static_cast<const char*>(block);
    if (ref.type() == OT_TYPE_STRING) {
        ot_assign_ref_string(s, ref.pack, qwstg_strdup(s->storage, text, s->lvalue_pool), 0);
        return;
    }
    std::vector<char> number(strlen(text) + 1, 0);
    if (ref.type() == OT_TYPE_DOUBLE) {
        const double value = strtod(shNormalizeRealbyLocale(number.data(), text), nullptr);
        unsigned long words[2];
        memcpy(words, &value, sizeof value);
        ot_assign_ref_double(s, ref.pack, words[0], words[1], 0);
        return;
    }
    PSH_DEC value = {};
    if (ConvAsciiToDecimal(&value, shNormalizeReal(number.data(), text)))
        ot_assign_ref_dec(s, ref.pack, &value, 0);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnEDITGetData(obthis* s, unsigned long)
{
    Control c(s);
    RefArg ref(s);
    if (!ref.pack)
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    const int kind = QWE_FmtGetDataType(c.hwnd());
    if (!fits(kind, ref.type()))
        return return_int(s, -1, false);
    void* block = QWE_FmtGetData(c.hwnd());
    if (!block)
        return return_int(s, -1, false);
    assign(s, ref, kind, block);
    qwstg_fee(QWE_GetStorage(c.hwnd()), block);
    return return_int(s, 1, false);
}

long QWAPI fnEDITSetMask(obthis* s, unsigned long)
{
    Control c(s);
    int null = 0;
    const long kind = ot_get_simple_intarg(s, &null);
    Args a(s);
    const std::string mask = a.text();
    if (null || a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    QWE_FmtSetMask(c.hwnd(), mask.c_str(), static_cast<int>(kind));
    if (OT_DATA_NODE* field = ob_get_field_data(s, c.object, kDataTypeField)) {
        field->data = static_cast<unsigned long>(kind);
        field->flags = static_cast<unsigned short>(field->flags & ~OT_FLAG_NULL);
    }
    ob_set_ptr_field(s, c.object, kMaskField, qwstg_strdup(s->storage, mask.c_str(), s->lvalue_pool));
    return return_int(s, 1, false);
}

}  // extern "C"
