// The tree view's item structure (the script's treeviewitem): one table of its fields with the
// native member each maps to, from which both transfers are made; GetItem and SetItem, and the
// native item of the insertions' structure form.
// Relies on the control call of this folder, the tree view's level query of controls/ and the
// interpreter's value copies.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <commctrl.h>
#include <string.h>

#include "builtins/values/ref_arg.h"
#include "controls/controls.h"
#include "objects/instances/local/local.h"

namespace qw::builtins::controls {

namespace {

// The focus state of the tree view's items (the platform's headers name no such bit).
constexpr UINT kFocusState = 0x0001;

enum class Member { State, Children, Handle, Level, Label, Picture, SelectedPicture, StatePicture, Overlay, Data };
struct ItemField {
    unsigned long field;
    Member member;
    UINT bit;  // the state bit of a State member
};
// Field 0 (focus) writes state 0x01 and reads true also for the current or a selected item.
constexpr ItemField kItemFields[] = {
    {0, Member::State, kFocusState},   {1, Member::State, TVIS_SELECTED},
    {2, Member::State, TVIS_BOLD},          {3, Member::State, TVIS_CUT},
    {4, Member::State, TVIS_DROPHILITED},   {5, Member::State, TVIS_EXPANDED},
    {6, Member::State, TVIS_EXPANDEDONCE},  {7, Member::Children, 0},
    {8, Member::Handle, 0},                 {9, Member::Level, 0},
    {10, Member::Label, 0},                 {11, Member::Picture, 0},
    {12, Member::SelectedPicture, 0},       {13, Member::StatePicture, 0},
    {14, Member::Overlay, 0},               {15, Member::Data, 0},
};
constexpr unsigned long kFocusField = 0, kDropTargetField = 4;
constexpr unsigned kOverlayShift = 8, kStatePictureShift = 12;
constexpr UINT kPictureBits = 0xF;
constexpr UINT kAllStates = 0xFFFF;
constexpr int kLabelBuffer = 260;
// TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN to read
// and insert; the same without TVIF_PARAM to write.
constexpr UINT kReadMask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
constexpr UINT kWriteMask = kReadMask & ~TVIF_PARAM;
static_assert(kReadMask == 0x6F && kWriteMask == 0x6B, "the tree view item masks");

std::string text_field(obthis* s, OB_RTINST* item, unsigned long field)
{
    const OT_DATA_NODE* node = ob_get_field_data(s, item, field);
    if (!node || ot_node_is_null(node) || node->type != OT_TYPE_STRING)
        return "";
    const char* text = static_cast<const char*>(ot_get_valptr(s, const_cast<OT_DATA_NODE*>(node)));
    return text ? text : "";
}

void set_text_field(obthis* s, OB_RTINST* item, unsigned long field, const char* text)
{
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(text), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED),
                         OT_TYPE_STRING};
    ob_set_field(s, item, field, &node);
}

}  // namespace

void tv_structure_to_item(obthis* s, OB_RTINST* structure, FN_TVITEM_REC* record, TVITEMA* native,
                          std::string* label)
{
    native->state = 0;
    native->stateMask = kAllStates;
    for (const ItemField& f : kItemFields) {
        const bool number = f.member != Member::Label && f.member != Member::Data;
        const long value = number ? ob_get_int_field(s, structure, f.field) : 0;
        switch (f.member) {
        case Member::State: native->state |= value ? f.bit : 0; break;
        case Member::Children: native->cChildren = value ? 1 : 0; break;
        case Member::Handle:
        case Member::Level: break;  // the record's and the tree's, not the script's
        case Member::Label:
            *label = text_field(s, structure, f.field);
            native->pszText = const_cast<char*>(label->c_str());
            break;
        case Member::Picture: native->iImage = static_cast<int>(value) - 1; break;
        case Member::SelectedPicture: native->iSelectedImage = static_cast<int>(value) - 1; break;
        case Member::StatePicture: native->state |= (static_cast<UINT>(value) & kPictureBits) << kStatePictureShift; break;
        case Member::Overlay: native->state |= (static_cast<UINT>(value) & kPictureBits) << kOverlayShift; break;
        case Member::Data:
            if (const OT_DATA_NODE* data = ob_get_field_data(s, structure, f.field)) {
                rtDataFree(s, &record->data);
                rtDataCopy(s, &record->data, data, 1);
            }
            break;
        }
    }
}

bool tv_structure_wants_drop_target(obthis* s, OB_RTINST* structure)
{
    return ob_get_int_field(s, structure, kDropTargetField) != 0;
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnTVGetItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long h = a.long_();
    RefArg ref(s);
    OB_RTINST* structure = ref.object();
    if (a.null() || !ref.pack)
        return return_int(s, 0, true);
    HTREEITEM item = tv_item_of(c.record, h);
    if (!item || !structure)
        return return_int(s, -1, false);
    char text[kLabelBuffer] = "";
    TVITEMA native = {};
    native.mask = kReadMask;
    native.hItem = item;
    native.stateMask = kAllStates;
    native.pszText = text;
    native.cchTextMax = sizeof text;
    if (!c.send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&native)) || !native.lParam)
        return return_int(s, -1, false);
    auto* record = reinterpret_cast<FN_TVITEM_REC*>(native.lParam);
    UINT state = native.state;
    if (reinterpret_cast<HTREEITEM>(c.send(TVM_GETNEXTITEM, TVGN_CARET, 0)) == item)
        state |= kFocusState;
    for (const ItemField& f : kItemFields) {
        switch (f.member) {
        case Member::State: {
            const UINT bits = f.field == kFocusField ? (kFocusState | TVIS_SELECTED) : f.bit;
            ob_set_int_field(s, structure, f.field, (state & bits) ? 1 : 0);
            break;
        }
        case Member::Children: ob_set_int_field(s, structure, f.field, native.cChildren ? 1 : 0); break;
        case Member::Handle: ob_set_long_field(s, structure, f.field, record->handle); break;
        case Member::Level: ob_set_int_field(s, structure, f.field, QWTreeView_GetLevel(c.hwnd(), item) + 1); break;
        case Member::Label: set_text_field(s, structure, f.field, text); break;
        case Member::Picture: ob_set_int_field(s, structure, f.field, native.iImage < 0 ? 0 : native.iImage + 1); break;
        case Member::SelectedPicture:
            ob_set_int_field(s, structure, f.field, native.iSelectedImage < 0 ? 0 : native.iSelectedImage + 1);
            break;
        case Member::StatePicture:
            ob_set_int_field(s, structure, f.field, (state >> kStatePictureShift) & kPictureBits);
            break;
        case Member::Overlay: ob_set_int_field(s, structure, f.field, (state >> kOverlayShift) & kPictureBits); break;
        case Member::Data: ob_set_field(s, structure, f.field, &record->data); break;
        }
    }
    return return_int(s, 1, false);
}

long QWAPI fnTVSetItem(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long h = a.long_();
    OB_RTINST* structure = a.object();
    if (a.null())
        return return_int(s, 0, true);
    HTREEITEM item = tv_item_of(c.record, h);
    FN_TVITEM_REC* record = item ? tv_item_record(c.hwnd(), item) : nullptr;
    if (!record || !structure)
        return return_int(s, -1, false);
    std::string label;
    TVITEMA native = {};
    native.mask = kWriteMask;
    native.hItem = item;
    tv_structure_to_item(s, structure, record, &native, &label);
    bool done = c.send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&native)) != 0;
    if (done && tv_structure_wants_drop_target(s, structure))
        done = c.send(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item)) != 0;
    return return_int(s, done ? 1 : -1, false);
}

}  // extern "C"
