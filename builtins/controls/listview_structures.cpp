// The list view's item structure (the script's listviewitem): one table of its fields with the
// native member each maps to, from which both transfers are made; GetItem and SetItem in their
// structure forms, the structure forms of AddItem and InsertItem, and GetOrigin.
// Relies on the control call and the list view texts of this folder, FN_ConvertUnits and the
// interpreter's value copies.
#include "builtins/controls/control_call.h"
#include "builtins/controls/listview_texts.h"

#include "builtins/values/conversion.h"
#include "builtins/values/ref_arg.h"
#include "objects/instances/local/local.h"

namespace qw::builtins::controls {

namespace {

enum class Member { State, Label, Picture, Overlay, StatePicture, X, Y, Data };
struct ItemField {
    unsigned long field;
    Member member;
    UINT bit;  // the state bit of a State member
};
constexpr ItemField kItemFields[] = {
    {0, Member::State, LVIS_FOCUSED},   {1, Member::State, LVIS_SELECTED},
    {2, Member::State, LVIS_CUT},       {3, Member::State, LVIS_DROPHILITED},
    {4, Member::Label, 0},              {5, Member::Picture, 0},
    {6, Member::Overlay, 0},            {7, Member::StatePicture, 0},
    {8, Member::X, 0},                  {9, Member::Y, 0},
    {10, Member::Data, 0},
};
constexpr unsigned kOverlayShift = 8, kStatePictureShift = 12;
constexpr UINT kPictureBits = 0xF;
constexpr UINT kAllStates = 0xFFFF;
// Masks of the transfers: LVIF_IMAGE | LVIF_PARAM | LVIF_STATE to read, LVIF_TEXT | LVIF_IMAGE |
// LVIF_STATE to write, all four to insert.
constexpr UINT kReadMask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE, kWriteMask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
constexpr UINT kInsertMask = kWriteMask | LVIF_PARAM;
static_assert(kReadMask == 14 && kWriteMask == 11 && kInsertMask == 15, "the list view item masks");

// The native side of an item: its state bits, image, label, position and the record's value.
struct NativeItem {
    UINT state = 0;
    int image = -1;
    std::string label;
    POINT at = {};
};

std::string text_field(obthis* s, OB_RTINST* item, unsigned long field)
{
    const OT_DATA_NODE* node = ob_get_field_data(s, item, field);
    if (!node || ot_node_is_null(node) || node->type != OT_TYPE_STRING)
        return "";
    const char* text = static_cast<const char*>(ot_get_valptr(s, const_cast<OT_DATA_NODE*>(node)));
    return text ? text : "";
}

void set_text_field(obthis* s, OB_RTINST* item, unsigned long field, const std::string& text)
{
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(text.c_str()),
                         static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED), OT_TYPE_STRING};
    ob_set_field(s, item, field, &node);
}

// The structure read into the native item and the record's data value.
NativeItem from_structure(obthis* s, OB_RTINST* item, FN_LVITEM_REC* record)
{
    NativeItem n;
    for (const ItemField& f : kItemFields) {
        const long value = f.member == Member::Label || f.member == Member::Data ? 0 : ob_get_int_field(s, item, f.field);
        switch (f.member) {
        case Member::State: n.state |= value ? f.bit : 0; break;
        case Member::Label: n.label = text_field(s, item, f.field); break;
        case Member::Picture: n.image = static_cast<int>(value) - 1; break;
        case Member::Overlay: n.state |= (static_cast<UINT>(value) & kPictureBits) << kOverlayShift; break;
        case Member::StatePicture: n.state |= (static_cast<UINT>(value) & kPictureBits) << kStatePictureShift; break;
        case Member::X: n.at.x = FN_ConvertUnits(static_cast<short>(value), FN_PIXELS_FROM_UNITS_X); break;
        case Member::Y: n.at.y = FN_ConvertUnits(static_cast<short>(value), FN_PIXELS_FROM_UNITS_Y); break;
        case Member::Data:
            if (const OT_DATA_NODE* data = ob_get_field_data(s, item, f.field)) {
                rtDataFree(s, &record->data);
                rtDataCopy(s, &record->data, data, 1);
            }
            break;
        }
    }
    return n;
}

// The native item and the record's value written into the structure.
void to_structure(obthis* s, OB_RTINST* item, const NativeItem& n, FN_LVITEM_REC* record)
{
    for (const ItemField& f : kItemFields) {
        switch (f.member) {
        case Member::State: ob_set_int_field(s, item, f.field, (n.state & f.bit) ? 1 : 0); break;
        case Member::Label: set_text_field(s, item, f.field, n.label); break;
        case Member::Picture: ob_set_int_field(s, item, f.field, n.image + 1); break;
        case Member::Overlay: ob_set_int_field(s, item, f.field, (n.state >> kOverlayShift) & kPictureBits); break;
        case Member::StatePicture:
            ob_set_int_field(s, item, f.field, (n.state >> kStatePictureShift) & kPictureBits);
            break;
        case Member::X: ob_set_int_field(s, item, f.field, FN_ConvertUnits(n.at.x, FN_UNITS_FROM_PIXELS_X)); break;
        case Member::Y: ob_set_int_field(s, item, f.field, FN_ConvertUnits(n.at.y, FN_UNITS_FROM_PIXELS_Y)); break;
        case Member::Data: ob_set_field(s, item, f.field, &record->data); break;
        }
    }
}

}  // namespace

long lv_insert_structure(obthis* s, CTLDATA* r, long position, OB_RTINST* item)
{
    FN_LVITEM_REC* record = lv_item_new(s);
    if (!record)
        return -1;
    const NativeItem n = from_structure(s, item, record);
    if (!label_set(s, record, n.label.c_str(), lv_column_count(r->hwnd))) {
        lv_item_free(s, record);
        return -1;
    }
    LVITEMA native = {};
    native.mask = kInsertMask;
    native.iItem = position;
    native.pszText = LPSTR_TEXTCALLBACKA;
    native.iImage = n.image;
    // State and state mask stay 0: a new item starts without the structure's states and pictures
    // (SetItem applies them); the control is not asked to ignore bits it is given.
    native.lParam = reinterpret_cast<LPARAM>(record);
    const LRESULT made = SendMessageA(r->hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&native));
    if (made < 0) {
        lv_item_free(s, record);
        return -1;
    }
    if (n.at.x || n.at.y)
        SendMessageA(r->hwnd, LVM_SETITEMPOSITION, static_cast<WPARAM>(made), MAKELPARAM(n.at.x & 0xFFFF, n.at.y & 0xFFFF));
    return static_cast<long>(made);
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLVGetItem1(obthis* s, unsigned long argc)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const long column = argc >= 3 ? a.int_() : 1;
    RefArg ref(s);
    OB_RTINST* item = ref.object();
    if (a.null() || !ref.pack)
        return return_int(s, 0, true);
    if (!c.record || !item)
        return return_int(s, -1, false);
    LVITEMA native = {};
    native.mask = kReadMask;
    native.iItem = index - 1;
    native.iSubItem = column - 1;
    native.stateMask = kAllStates;
    if (index < 1 || column < 1 || !c.send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&native)) || !native.lParam)
        return return_int(s, -1, false);
    auto* record = reinterpret_cast<FN_LVITEM_REC*>(native.lParam);
    NativeItem n;
    n.state = native.state;
    n.image = native.iImage;
    label_part(record->text, column - 1, n.label);
    c.send(LVM_GETITEMPOSITION, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&n.at));
    to_structure(s, item, n, record);
    return return_int(s, 1, false);
}

long QWAPI fnLVSetItem1(obthis* s, unsigned long argc)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    const long column = argc >= 3 ? a.int_() : 1;
    OB_RTINST* item = a.object();
    if (a.null())
        return return_int(s, 0, true);
    FN_LVITEM_REC* record = c.record && index >= 1 ? lv_record_at(c.hwnd(), index - 1) : nullptr;
    if (!record || column < 1)
        return return_int(s, -1, false);
    const NativeItem n = from_structure(s, item, record);
    // The label becomes the column's part; a record without a text takes it as its whole text.
    if (record->text)
        label_replace_part(s, record, column - 1, n.label.c_str());
    else
        label_set(s, record, n.label.c_str(), lv_column_count(c.hwnd()));
    LVITEMA native = {};
    native.mask = kWriteMask;
    native.iItem = index - 1;
    native.iSubItem = column - 1;
    native.pszText = LPSTR_TEXTCALLBACKA;
    native.iImage = n.image;
    native.state = n.state;
    native.stateMask = kAllStates;
    if (!c.send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&native)))
        return return_int(s, -1, false);
    POINT at = n.at;
    c.send(LVM_SETITEMPOSITION32, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&at));
    return return_int(s, 1, false);
}

long QWAPI fnLVGetOrigin(obthis* s, unsigned long)
{
    Control c(s);
    RefArg x(s);
    RefArg y(s);
    if (!x.pack || !y.pack)
        return return_int(s, 0, true);
    POINT origin = {};
    if (!c.record || !c.send(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)))
        return return_int(s, -1, false);
    ot_assign_ref_int(s, x.pack, static_cast<unsigned short>(FN_ConvertUnits(origin.x, FN_UNITS_FROM_PIXELS_X)), 0);
    ot_assign_ref_int(s, y.pack, static_cast<unsigned short>(FN_ConvertUnits(origin.y, FN_UNITS_FROM_PIXELS_Y)), 0);
    return return_int(s, 1, false);
}

}  // extern "C"
