// The typed arguments of a system event from a message's parameters, by argument pattern (the
// table of patterns lives with the events, windows/sysevents.def). Pointers of the message are
// tested before they are read or written: unreadable inputs give zero arguments and unwritable
// outputs are not copied back.
#include "windows/events/arguments.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "windows/grid/engine.h"
#include "windows/messages.h"
#include "windows/windowlayer.h"

namespace qw::windows {
namespace {

enum : unsigned short {
    kInt = 1, kLong = 2, kString = 6, kBoolean = 7, kUint = 9, kUlong = 10, kChar = 18
};

// Conversion modes of FN_ConvertUnits to pixels.
enum { kUnitsToPixelsX = 3, kUnitsToPixelsY = 4 };

// The rich-text control's answer to this message is its notification record.
constexpr UINT kRichTextNotifyRecord = 0xC19;

unsigned short lo(unsigned long v) { return static_cast<unsigned short>(v & 0xFFFF); }
unsigned short hi(unsigned long v) { return static_cast<unsigned short>(v >> 16); }
long index_plus_one(long index) { return index < 0 ? -1 : index + 1; }

bool page_allows(const void* p, size_t size, DWORD wanted)
{
    if (!p)
        return false;
    const char* at = static_cast<const char*>(p);
    const char* end = at + size;
    if (end < at)
        return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info = {};
        if (!VirtualQuery(at, &info, sizeof info) || info.State != MEM_COMMIT ||
            (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & wanted))
            return false;
        at = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The key flags of key events: bit 0 Shift down, bit 1 Control down.
unsigned long key_flags()
{
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? 1u : 0u) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 2u : 0u);
}

bool is(long id, unsigned short event) { return id == event; }

}  // namespace

const FN_POSITION_SCALE* volatile learnt_position_scale = nullptr;

const FN_POSITION_SCALE* asked_position_scale(const FN_LAYER_HOOKS& hooks, long (*convert)(long, long))
{
    const FN_POSITION_SCALE* scale = hooks.position_scale ? hooks.position_scale(convert) : nullptr;
    if (!scale || scale->convert != convert)
        return nullptr;
    learnt_position_scale = scale;
    return scale;
}

bool readable(const void* p, size_t size) { return page_allows(p, size, kReadable); }
bool writable(void* p, size_t size) { return page_allows(p, size, kWritable); }

long readable_text_length(const char* p)
{
    if (!p)
        return -1;
    for (long n = 0;; ++n) {
        // One query per page: test at each page start, and at the first byte.
        if ((n == 0 || (reinterpret_cast<ULONG_PTR>(p + n) & 0xFFF) == 0) && !readable(p + n, 1))
            return -1;
        if (!p[n])
            return n;
    }
}

void EventArguments::release()
{
    if (held_object_)
        ob_clear_instance_ref_no_del(s_, &held_object_);
    if (first_reference_ >= kMaxEventArguments)
        return;
    for (unsigned long i = first_reference_; i < kMaxEventArguments; ++i)
        if (packs_[i]) {
            ot_free_refpak(s_, packs_[i]);
            rtDataFree(s_, &held_[i]);
        }
}

void EventArguments::add_text(const char* text)
{
    if (!text) {
        add_null(kString);
        return;
    }
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(qwstg_alc(s_->storage, length + 1, s_->lvalue_pool));
    if (!copy) {
        add_null(kString);
        return;
    }
    memcpy(copy, text, length + 1);
    if (count_ < kMaxEventArguments)
        nodes_[count_++] = {reinterpret_cast<unsigned long>(copy), static_cast<unsigned short>(OT_FLAGS_APART), kString};
}

void EventArguments::add_by_reference(const OT_DATA_NODE& value)
{
    if (count_ >= kMaxEventArguments)
        return;
    if (first_reference_ >= kMaxEventArguments) {
        memset(held_, 0, sizeof held_);
        memset(packs_, 0, sizeof packs_);
    }
    const unsigned long i = count_;
    held_[i] = value;
    packs_[i] = ot_build_simple_refpak(s_, &held_[i], OB_NO_GROUP);
    if (!packs_[i]) {
        rtDataFree(s_, &held_[i]);
        add_null(value.type);
        return;
    }
    nodes_[count_++] = {reinterpret_cast<unsigned long>(packs_[i]), static_cast<unsigned short>(OT_PASS_BYREF),
                        value.type};
    first_reference_ = std::min(first_reference_, i);
}

void EventArguments::add_rectangle(const RECT* rect, bool by_reference)
{
    const bool ok = readable(rect, sizeof *rect);
    const auto convert = fn_layer_hooks().convert_units;
    const long values[4] = {ok ? rect->left : 0, ok ? rect->top : 0, ok ? rect->right : 0, ok ? rect->bottom : 0};
    for (int k = 0; k < 4; ++k) {
        const long mode = (k % 2 == 0) ? kPixelsToUnitsX : kPixelsToUnitsY;
        const long v = ok && convert ? convert(values[k], mode) : 0;
        if (by_reference)
            add_by_reference({static_cast<unsigned long>(v), static_cast<unsigned short>(OT_FLAGS_INLINE32), kLong});
        else
            add32(kLong, static_cast<unsigned long>(v));
    }
}

void EventArguments::add_key(unsigned short key, unsigned short type)
{
    add16(type, key);
    add32(kUlong, key_flags());
}

void EventArguments::build(long pattern)
{
    const unsigned long w = static_cast<unsigned long>(w_), l = static_cast<unsigned long>(l_);
    switch (pattern) {
    case 1: add16(kBoolean, lo(w)); break;
    case 2: add32(kUlong, w); break;
    case 3:
    case 25: add16(kChar, w & 0xFF); break;
    case 4: add32(kLong, l); break;
    case 5: add32(kLong, w); break;
    case 6:
    case 34: add32(kLong, w); add32(kLong, l); break;
    case 7: add32(kUlong, w); add32(kLong, l); break;
    case 8: add32(kUlong, w); add16(kBoolean, lo(l)); break;
    case 9: add16(kBoolean, lo(w)); add32(kUlong, l); break;
    case 10: add32(kUlong, w); add16(kUint, lo(l)); break;
    case 11: add16(kBoolean, lo(w)); add16(kBoolean, lo(l)); break;
    case 12: add16(kUint, lo(w)); add16(kBoolean, lo(l)); break;
    case 13: add16(kUint, lo(l)); add16(kUint, hi(l)); break;
    case 14: add32(kLong, w); add16(kUint, lo(l)); add16(kInt, hi(l)); break;
    case 15: add32(kLong, w); add16(kUint, lo(l)); add16(kUint, hi(l)); break;
    case 16: add32(kLong, w); add16(kUint, lo(l)); add16(kBoolean, hi(l)); break;
    case 17: add16(kBoolean, lo(w)); add16(kUint, lo(l)); add16(kUint, hi(l)); break;
    case 18: add16(kBoolean, lo(w)); add32(kLong, l); break;
    case 19: add32(kLong, w); add16(kBoolean, lo(l)); break;
    case 20:
    case 21:
    case 22: {
        if (pattern == 21)
            add32(kUlong, w);
        if (pattern == 22)
            add16(kBoolean, lo(w));
        const char* text = reinterpret_cast<const char*>(l_);
        // A null long parameter is a null string; a text that cannot be read is an empty one.
        add_text(!l_ ? nullptr : readable_text_length(text) >= 0 ? text : "");
        break;
    }
    case 23:
    case 24: {
        if (pattern == 23)
            add32(kUlong, w);
        const char* text = reinterpret_cast<const char*>(l_);
        const char* initial = readable_text_length(text) >= 0 ? text : "";
        const size_t length = strlen(initial);
        char* copy = static_cast<char*>(qwstg_alc(s_->storage, length + 1, s_->lvalue_pool));
        if (!copy) {
            add_null(kString);
            break;
        }
        memcpy(copy, initial, length + 1);
        add_by_reference({reinterpret_cast<unsigned long>(copy), static_cast<unsigned short>(OT_FLAGS_APART), kString});
        break;
    }
    case 26: add_key(lo(w), FN_TYPE_KEYCODE); break;
    // 27 and 28, the mouse events' patterns, are built by the constructor.
    case 29: add_rectangle(reinterpret_cast<const RECT*>(l_), false); break;
    case 30: add_rectangle(reinterpret_cast<const RECT*>(l_), true); break;
    case 31:
        add32(kUlong, w);
        add_rectangle(reinterpret_cast<const RECT*>(l_), true);
        break;
    case 32:
    case 33: add16(kUint, lo(w)); add16(kUint, hi(w)); add32(kLong, l); break;
    case 35: add16(kUint, lo(w)); add16(kUint, hi(w)); break;
    case 36: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(l_);
        const bool ok = readable(pos, sizeof *pos);
        const auto convert = fn_layer_hooks().convert_units;
        auto units = [&](long v, long mode) { return static_cast<unsigned long>(ok && convert ? convert(v, mode) : 0); };
        add32(kLong, ok ? reinterpret_cast<unsigned long>(pos->hwndInsertAfter) : 0);
        add32(kLong, units(ok ? pos->x : 0, kPixelsToUnitsX));
        add32(kLong, units(ok ? pos->y : 0, kPixelsToUnitsY));
        add32(kLong, units(ok ? pos->cx : 0, kPixelsToUnitsX));
        add32(kLong, units(ok ? pos->cy : 0, kPixelsToUnitsY));
        add32(kUlong, ok ? pos->flags : 0);
        break;
    }
    case 37: build_drag(); break;
    case 38:
        if (is(id_, FN_EVT_qwm_cbnselchange))
            add16(kInt, static_cast<unsigned long>(
                            index_plus_one(static_cast<long>(SendMessageA(reinterpret_cast<HWND>(l_), CB_GETCURSEL, 0, 0)))));
        break;
    case 39: build_grid(); break;
    case 40:
        if (is(id_, FN_EVT_qwm_lbndblclk) || is(id_, FN_EVT_qwm_lbnselchange))
            add16(kInt, static_cast<unsigned long>(
                            index_plus_one(static_cast<long>(SendMessageA(reinterpret_cast<HWND>(l_), LB_GETCURSEL, 0, 0)))));
        break;
    case 41:
        if (is(id_, FN_EVT_qwm_lvnsort)) {
            add16(kInt, lo(l));
            add16(kInt, hi(l));
            add16(kInt, lo(w));
        } else {
            build_list_view(reinterpret_cast<const NMHDR*>(l_));
        }
        break;
    case 42: build_rich_text(); break;
    case 43:
        if (is(id_, FN_EVT_qwm_sbnthumbposition) || is(id_, FN_EVT_qwm_sbnthumbtrack))
            add16(kInt, hi(w));
        break;
    case 44: build_tab(reinterpret_cast<const NMHDR*>(l_)); break;
    case 45: build_tree_view(reinterpret_cast<const NMHDR*>(l_)); break;
    case 46: add32(kLong, l); add16(kUint, lo(w)); add16(kUint, hi(w)); break;
    default: break;
    }
}

void EventArguments::build_drag()
{
    // The dragged object is the drag layer's source control's, typed by its class (null without a
    // drag); the pointer's item comes from the list helpers.
    HWND source = FN_DragSource(s_);
    const CTLDATA* dragged = source ? FN_CtlFromHwnd(source) : nullptr;
    if (dragged && dragged->object && count_ < kMaxEventArguments)
        nodes_[count_++] = {reinterpret_cast<unsigned long>(dragged->object), static_cast<unsigned short>(OT_FLAGS_APART),
                            static_cast<unsigned short>(dragged->class_code & 0xFFFF)};
    else
        add_null(FN_TYPE_DRAG_OBJECT);
    HWND control = control_ ? control_->hwnd : nullptr;
    const auto& hooks = fn_layer_hooks();
    if (is(id_, FN_EVT_qwm_rfndragdrop) || is(id_, FN_EVT_qwm_rfndragwithin)) {
        // The row and the grid's script object under the pointer.
        void* object = nullptr;
        long row = 0;
        if (!control_ || FN_RFDragObjectCreate(s_, control_->object, &object, &row) < 0) {
            object = nullptr;
            row = 0;
        }
        add32(kLong, static_cast<unsigned long>(row));
        add_grid_object(reinterpret_cast<unsigned long>(object));
        if (object) {
            ob_insert_inst_ref_dbg(s_, static_cast<OB_RTINST*>(object), &held_object_, text::kEventsReferenceSource, 1);
            held_object_ = static_cast<OB_RTINST*>(object);
        }
    } else if (is(id_, FN_EVT_qwm_lbndragdrop) || is(id_, FN_EVT_qwm_lbndragwithin)) {
        POINT at = {};
        GetCursorPos(&at);
        long index = -1;
        if (control && ScreenToClient(control, &at)) {
            const LRESULT hit = SendMessageA(control, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
            index = HIWORD(hit) ? -1 : static_cast<long>(LOWORD(hit)) + 1;
        }
        if (is(id_, FN_EVT_qwm_lbndragdrop))
            add32(kUlong, static_cast<unsigned long>(index));
        else
            add16(kInt, static_cast<unsigned long>(index));
    } else if (is(id_, FN_EVT_qwm_lvndragdrop) || is(id_, FN_EVT_qwm_lvndragwithin)) {
        add16(kInt, static_cast<unsigned long>(hooks.listview_item_at_pointer ? hooks.listview_item_at_pointer(control) : -1));
    } else if (is(id_, FN_EVT_qwm_tcndragdrop) || is(id_, FN_EVT_qwm_tcndragwithin)) {
        add16(kInt, static_cast<unsigned long>(hooks.tab_item_at_pointer ? hooks.tab_item_at_pointer(control) : -1));
    } else if (is(id_, FN_EVT_qwm_tvndragdrop) || is(id_, FN_EVT_qwm_tvndragwithin)) {
        add32(kLong, static_cast<unsigned long>(
                         hooks.treeview_item_at_pointer ? hooks.treeview_item_at_pointer(s_, control) : 0));
    }
}

// A script object of the grid's (a column's or button's), or null for a zero word.
void EventArguments::add_grid_object(unsigned long object)
{
    if (object && count_ < kMaxEventArguments)
        nodes_[count_++] = {object, static_cast<unsigned short>(OT_FLAGS_APART), FN_TYPE_GRID_OBJECT};
    else
        add_null(FN_TYPE_GRID_OBJECT);
}

// A text of the grid's, copied; null when the word names none or unreadable memory.
void EventArguments::add_grid_text(unsigned long text)
{
    const char* p = reinterpret_cast<const char*>(text);
    add_text(readable_text_length(p) >= 0 ? p : nullptr);
}

// The grid's argument words of the notification being sent, by event (zeros without them).
void EventArguments::build_grid()
{
    // The words are the engine's own instance's (six of them): not asked of the memory manager.
    const unsigned long* words = control_ ? grid::notify_words(s_, control_) : nullptr;
    auto w = [&](size_t k) -> unsigned long { return words ? words[k] : 0; };
    auto any = [&](std::initializer_list<long> ids) { return std::find(ids.begin(), ids.end(), id_) != ids.end(); };
    if (any({FN_EVT_qwm_rfnbuttonclicked})) {
        add32(kLong, w(0));
        add32(kLong, w(1));
        add_grid_object(w(2));
    } else if (any({FN_EVT_qwm_rfnbuttonclicking, FN_EVT_qwm_rfnitemchangefocus})) {
        add32(kLong, w(0));
        add_grid_object(w(1));
    } else if (any({FN_EVT_qwm_rfnchanging, FN_EVT_qwm_rfnitemchange, FN_EVT_qwm_rfnitemvalidationerror})) {
        add32(kLong, w(0));
        add_grid_object(w(1));
        add_grid_text(w(2));
    } else if (any({FN_EVT_qwm_rfndberror})) {
        add32(kLong, w(0));
        add_grid_text(w(1));
        add_grid_text(w(2));
        add16(FN_TYPE_GRID_BUFFER, w(3));
        add32(kLong, w(4));
    } else if (any({FN_EVT_qwm_rfnhscroll})) {
        add32(kLong, w(0));
        add16(kInt, w(1));
    } else if (any({FN_EVT_qwm_rfnkey})) {
        add16(FN_TYPE_KEYCODE, w(0));
        add32(kUlong, w(1));
    } else if (any({FN_EVT_qwm_rfnlbuttonclk, FN_EVT_qwm_rfnlbuttondblclk, FN_EVT_qwm_rfnlbuttonup,
                    FN_EVT_qwm_rfnmousemove, FN_EVT_qwm_rfnrbuttondblclk, FN_EVT_qwm_rfnrbuttondown,
                    FN_EVT_qwm_rfnrbuttonup})) {
        add16(kInt, w(0));
        add16(kInt, w(1));
        add32(kLong, w(2));
        add_grid_object(w(3));
    } else if (any({FN_EVT_qwm_rfnresize})) {
        add32(kUlong, w(0));
        add16(kInt, w(1));
        add16(kInt, w(2));
    } else if (any({FN_EVT_qwm_rfnmessagetext, FN_EVT_qwm_rfnhtmlcontextapplied})) {
        add_grid_text(w(0));
    } else if (any({FN_EVT_qwm_rfnprintend, FN_EVT_qwm_rfnprintstart, FN_EVT_qwm_rfnretrieveend,
                    FN_EVT_qwm_rfnretrieverow, FN_EVT_qwm_rfnrowchange, FN_EVT_qwm_rfnvscroll})) {
        add32(kLong, w(0));
    } else if (any({FN_EVT_qwm_rfnprintpage, FN_EVT_qwm_rfnrowchanging})) {
        add32(kLong, w(0));
        add32(kLong, w(1));
    } else if (any({FN_EVT_qwm_rfnsql})) {
        add16(FN_TYPE_SQL_REQUEST, w(0));
        add16(FN_TYPE_SQL_TYPE, w(1));
        add_grid_text(w(2));
        add16(FN_TYPE_GRID_BUFFER, w(3));
        add32(kLong, w(4));
    } else if (any({FN_EVT_qwm_rfnupdateend})) {
        add32(kLong, w(0));
        add32(kLong, w(1));
        add32(kLong, w(2));
    }
}

void EventArguments::build_list_view(const NMHDR* header)
{
    const auto& hooks = fn_layer_hooks();
    HWND control = control_ ? control_->hwnd : nullptr;
    const long id = id_;
    if (is(id, FN_EVT_qwm_lvnclicked) || is(id, FN_EVT_qwm_lvndoubleclicked) || is(id, FN_EVT_qwm_lvnrclicked) ||
        is(id, FN_EVT_qwm_lvnrdoubleclicked) || is(id, FN_EVT_qwm_lvnitemactivate)) {
        add16(kInt, static_cast<unsigned long>(hooks.listview_item_at_pointer ? hooks.listview_item_at_pointer(control) : -1));
        return;
    }
    const bool key = is(id, FN_EVT_qwm_lvnkeydown);
    const bool label = is(id, FN_EVT_qwm_lvnendlabeledit);
    const bool changed = is(id, FN_EVT_qwm_lvnitemchanged) || is(id, FN_EVT_qwm_lvnitemchanging);
    const bool item = is(id, FN_EVT_qwm_lvnbegindrag) || is(id, FN_EVT_qwm_lvnbeginrightdrag) ||
                      is(id, FN_EVT_qwm_lvndeleteitem) || is(id, FN_EVT_qwm_lvninsertitem);
    const bool second = is(id, FN_EVT_qwm_lvnbeginlabeledit) || is(id, FN_EVT_qwm_lvncolumnclick);
    if (!key && !label && !changed && !item && !second)
        return;
    const size_t size = key ? sizeof(NMLVKEYDOWN) : label ? sizeof(NMLVDISPINFOA) : sizeof(NMLISTVIEW);
    const bool ok = readable(header, size);
    if (key) {
        add_key(ok ? reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey : 0, kChar);
        return;
    }
    const auto* view = reinterpret_cast<const NMLISTVIEW*>(header);
    if (item) {
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(view->iItem) : -1));
    } else if (second) {
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(view->iSubItem) : -1));
    } else if (label) {
        const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(info->item.iItem) : -1));
        const char* text = ok ? info->item.pszText : nullptr;
        add_text(text && readable_text_length(text) >= 0 ? text : nullptr);
    } else {
        const unsigned long now = ok ? view->uNewState : 0, before = ok ? view->uOldState : 0;
        const unsigned long mask = ok ? view->uChanged : 0;
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(view->iItem) : -1));
        add16(kBoolean, ((now ^ before) & LVIS_FOCUSED) ? 1 : 0);
        add16(kBoolean, (now & LVIS_FOCUSED) ? 1 : 0);
        add16(kBoolean, ((now ^ before) & LVIS_SELECTED) ? 1 : 0);
        add16(kBoolean, (now & LVIS_SELECTED) ? 1 : 0);
        add16(kBoolean, ((mask & ~static_cast<unsigned long>(LVIF_STATE)) || ((now ^ before) & ~3ul)) ? 1 : 0);
    }
}

void EventArguments::build_tab(const NMHDR* header)
{
    const long id = id_;
    HWND control = control_ ? control_->hwnd : nullptr;
    const auto& hooks = fn_layer_hooks();
    if (is(id, FN_EVT_qwm_tcnclicked) || is(id, FN_EVT_qwm_tcndoubleclicked) || is(id, FN_EVT_qwm_tcnrclicked) ||
        is(id, FN_EVT_qwm_tcnrdoubleclicked)) {
        add16(kInt, static_cast<unsigned long>(hooks.tab_item_at_pointer ? hooks.tab_item_at_pointer(control) : -1));
    } else if (is(id, FN_EVT_qwm_tcnkeydown)) {
        const bool ok = readable(header, sizeof(NMTCKEYDOWN));
        add_key(ok ? reinterpret_cast<const NMTCKEYDOWN*>(header)->wVKey : 0, kChar);
    } else if (is(id, FN_EVT_qwm_tcnselchanged) || is(id, FN_EVT_qwm_tcnselchanging)) {
        // The tab layer's record: the header, then the old and the new index (0-based).
        struct Selection {
            NMHDR header;
            long old_index, new_index;
        };
        const auto* sel = reinterpret_cast<const Selection*>(header);
        const bool ok = readable(sel, sizeof *sel);
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(sel->old_index) : -1));
        add16(kInt, static_cast<unsigned long>(ok ? index_plus_one(sel->new_index) : -1));
    }
}

void EventArguments::build_tree_view(const NMHDR* header)
{
    const long id = id_;
    HWND control = control_ ? control_->hwnd : nullptr;
    const auto& hooks = fn_layer_hooks();
    auto handle = [&](HTREEITEM item) {
        return static_cast<unsigned long>(hooks.treeview_item_handle && item ? hooks.treeview_item_handle(s_, control, item)
                                                                             : 0);
    };
    if (is(id, FN_EVT_qwm_tvnclicked) || is(id, FN_EVT_qwm_tvndoubleclicked) || is(id, FN_EVT_qwm_tvnrclicked) ||
        is(id, FN_EVT_qwm_tvnrdoubleclicked)) {
        add32(kLong, static_cast<unsigned long>(
                         hooks.treeview_item_at_pointer ? hooks.treeview_item_at_pointer(s_, control) : 0));
        return;
    }
    if (is(id, FN_EVT_qwm_tvnkeydown)) {
        const bool ok = readable(header, sizeof(NMTVKEYDOWN));
        add_key(ok ? reinterpret_cast<const NMTVKEYDOWN*>(header)->wVKey : 0, kChar);
        return;
    }
    if (is(id, FN_EVT_qwm_tvnbeginlabeledit) || is(id, FN_EVT_qwm_tvnendlabeledit)) {
        const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(header);
        const bool ok = readable(info, sizeof *info);
        add32(kLong, handle(ok ? info->item.hItem : nullptr));
        if (is(id, FN_EVT_qwm_tvnendlabeledit)) {
            const char* text = ok ? info->item.pszText : nullptr;
            add_text(text && readable_text_length(text) >= 0 ? text : nullptr);
        }
        return;
    }
    const auto* view = reinterpret_cast<const NMTREEVIEWA*>(header);
    const bool ok = readable(view, sizeof *view);
    if (is(id, FN_EVT_qwm_tvnbegindrag) || is(id, FN_EVT_qwm_tvnbeginrightdrag) ||
        is(id, FN_EVT_qwm_tvnitemcollapsed) || is(id, FN_EVT_qwm_tvnitemcollapsing) ||
        is(id, FN_EVT_qwm_tvnitemexpanded) || is(id, FN_EVT_qwm_tvnitemexpanding) || is(id, FN_EVT_qwm_tvnitempopulate)) {
        add32(kLong, handle(ok ? view->itemNew.hItem : nullptr));
    } else if (is(id, FN_EVT_qwm_tvndeleteitem)) {
        add32(kLong, handle(ok ? view->itemOld.hItem : nullptr));
    } else if (is(id, FN_EVT_qwm_tvnselchanged) || is(id, FN_EVT_qwm_tvnselchanging) || is(id, FN_EVT_qwm_tvnsort)) {
        add32(kLong, handle(ok ? view->itemOld.hItem : nullptr));
        add32(kLong, handle(ok ? view->itemNew.hItem : nullptr));
    }
}

void EventArguments::build_rich_text()
{
    const long id = id_;
    const bool text = is(id, FN_EVT_qwm_renfileexists) || is(id, FN_EVT_qwm_reninputfieldselected);
    const bool print = is(id, FN_EVT_qwm_renprintfooter) || is(id, FN_EVT_qwm_renprintheader);
    const bool key = is(id, FN_EVT_qwm_renkey);
    if (!text && !print && !key)
        return;
    HWND control = control_ ? control_->hwnd : reinterpret_cast<HWND>(l_);
    const auto* record =
        reinterpret_cast<const unsigned long*>(IsWindow(control) ? SendMessageA(control, kRichTextNotifyRecord, 0, 0) : 0);
    const bool ok = readable(record, 3 * sizeof(unsigned long));
    if (text) {
        const char* value = ok ? reinterpret_cast<const char*>(record[0]) : nullptr;
        add_text(value && readable_text_length(value) >= 0 ? value : nullptr);
    } else if (print) {
        for (int k = 0; k < 3; ++k)
            add32(kLong, ok ? record[k] : 0);
    } else {
        add16(FN_TYPE_KEYCODE, ok ? lo(record[0]) : 0);
        add32(kUlong, ok ? record[1] : 0);
    }
}

void EventArguments::copy_back_references()
{
    if (pattern_ == 23 || pattern_ == 24) {
        const OT_DATA_NODE& value = held_[first_reference_];
        const char* result = ot_node_is_null(&value) ? "" : static_cast<const char*>(ot_node_ptr(&value));
        if (!result)
            result = "";
        char* target = reinterpret_cast<char*>(l_);
        size_t bytes = strlen(result) + 1;
        if (pattern_ == 24) {
            // At most W bytes, the last of them the end of the text.
            const size_t room = static_cast<size_t>(w_);
            if (!room)
                return;
            bytes = std::min(bytes, room);
        }
        if (!writable(target, bytes))
            return;
        memcpy(target, result, bytes - 1);
        target[bytes - 1] = 0;
    } else if (pattern_ == 30 || pattern_ == 31) {
        auto* rect = reinterpret_cast<RECT*>(l_);
        const auto convert = fn_layer_hooks().convert_units;
        if (!convert || !writable(rect, sizeof *rect))
            return;
        // The rectangle's four values follow the word parameter of pattern 31. A value whose pack
        // could not be made went to the event as a null: the event had no variable to change, and
        // the message's value stays as it was.
        const unsigned long first = pattern_ == 31 ? 1 : 0;
        LONG* fields[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
        for (unsigned long k = 0; k < 4; ++k) {
            if (!packs_[first + k])
                continue;
            const OT_DATA_NODE& v = held_[first + k];
            *fields[k] = convert(ot_node_is_null(&v) ? 0 : static_cast<long>(v.data),
                                 k % 2 == 0 ? kUnitsToPixelsX : kUnitsToPixelsY);
        }
    }
}

}  // namespace qw::windows
