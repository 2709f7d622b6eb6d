/* Notifications of a grid to its host: the codes with the event-flag bit that enables each, and
 * rfNotifyAfterEvent, the one road by which every notification leaves the grid (WM_COMMAND to the
 * parent window, or the notify callback of a windowless grid), with the host's answer read and
 * cleared and the grid's death inside the host's event survived. The script object made for a
 * notification is held by a counted reference while the host's event runs. */
#include "grid/data/error_frame.h"
#include "interpreter/interpreter.h"

using namespace qw::grid::data;

namespace {

/* A code and the event-flag word (1 or 2; 0: always sent) and bit that enable it. */
struct NotifyFlag {
    uint16_t code;
    uint8_t word;
    uint32_t bit;
};
constexpr NotifyFlag kNotifyFlags[] = {
    {256, 1, 0x200000},     {512, 1, 0x80000},      {768, 1, 0x1},          {769, 1, 0x4},
    {770, 1, 0x2},          {1024, 2, 0x1000000},   {1025, 2, 0x2000000},   {1280, 1, 0x8000},
    {1281, 1, 0x10000},     {1282, 1, 0x40},        {1536, 1, 0x20000000},  {1792, 1, 0x100000},
    {2048, 2, 0x80000000},  {2050, 2, 0x400000},    {2304, 2, 0x8000000},   {2305, 1, 0x80000000},
    {2306, 2, 0x4000000},   {2307, 2, 0x10000000},  {2308, 1, 0x80},        {2309, 1, 0x20000},
    {2310, 2, 0x40000000},  {2311, 1, 0x1000},      {2313, 1, 0x4000},      {2314, 1, 0x20},
    {2315, 1, 0x10},        {2316, 1, 0x40000000},  {2317, 1, 0x400000},    {2318, 2, 0x800000},
    {2319, 2, 0x20000000},  {2320, 1, 0x8},         {2323, 1, 0x100},       {2324, 1, 0x200},
    {2325, 1, 0x800},       {2326, 1, 0x40000},     {2327, 1, 0x1000000},   {2328, 1, 0x800000},
    {2329, 1, 0x400},       {2338, 1, 0x2000},      {2560, 1, 0x10000000},  {2561, 1, 0x8000000},
    {2562, 1, 0x4000000},   {2563, 1, 0x2000000},   {3072, 2, 0x200000},
};

/* The control id a grid's notifications carry when they go to a window kept as a property. */
constexpr int kPropertyTargetId = 10;

/* The notification's script object, held by a counted reference in a slot of our own while the
 * host's event runs, so that the event cannot free it under the grid. An object destroyed in the
 * event clears the slot itself (its references are dropped), so only a live object is released:
 * removing the last reference destroys it, which clears the grid's cached link through its
 * destructor. Released on every way out, the grid's death included. */
class HeldObject {
public:
    HeldObject(obthis* session, void* object) : session_(object ? session : nullptr)
    {
        if (session_) {
            object_ = static_cast<OB_RTINST*>(object);
            ob_insert_inst_ref_dbg(session_, object_, &object_, "rfmsgs", __LINE__);
        }
    }
    ~HeldObject()
    {
        if (session_ && object_)
            ob_clear_instance_ref(session_, &object_);
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;

private:
    obthis* session_;
    OB_RTINST* object_ = nullptr;
};

} // namespace

int rfNotifyWanted(const RF_INSTANCE* inst, int code)
{
    for (const NotifyFlag& f : kNotifyFlags)
        if (f.code == code)
            return inst->event_mask[f.word - 1] & f.bit ? 1 : 0;
    return 1;
}

long rfNotifyAfterEvent(RF_INSTANCE* inst, int code)
{
    /* the host reads the object from the argument words */
    HeldObject held(inst->session, inst->pending_ref);
    inst->pending_ref = nullptr;
    HWND window = inst->hwnd;
    HWND target = nullptr;
    int id = 0;
    if (inst->state_flags & RF_STATE_QUERY_ROWS) {
        id = LOWORD(reinterpret_cast<uintptr_t>(window));
    } else if (window && (inst->style_flags & RF_WSF_PROPERTY_TARGET)) {
        /* the window kept as the grid window's "rfprop" property (the parent without one) */
        target = static_cast<HWND>(GetPropA(window, "rfprop"));
        if (!target)
            target = GetParent(window);
        id = kPropertyTargetId;
    } else if (window) {
        target = GetParent(window);
        id = GetWindowLongA(window, GWL_ID);
    }
    auto callback = reinterpret_cast<RF_NOTIFY_FUNC>(inst->notify_func);
    if (!target && !callback)
        return 0;
    void* saved = inst->error_frame;
    inst->event_result = 0;
    WPARAM wparam = MAKEWPARAM(id, code);
    if (target && !(inst->style_flags & RF_WSF_WINDOWLESS))
        SendMessageA(target, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(window));
    else if (callback)
        callback(window, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(window), inst->session);
    if (!rfGridAlive(inst, window)) {
        if (!saved)
            return -1;
        throw GridGone{inst, code};
    }
    inst->error_frame = saved;
    long answer = inst->event_result;
    inst->event_result = 0;
    memset(inst->event_args, 0, sizeof inst->event_args);
    return answer;
}

int rfRaiseErrorText(RF_INSTANCE* inst, const char* text)
{
    if (!inst || !rfNotifyWanted(inst, RFN_MESSAGETEXT))
        return 0;
    if (inst->error_text)
        qwstg_fee(inst->stg, inst->error_text);
    inst->error_text = qwstg_strdup(inst->stg, text ? text : "", inst->stg_pool);
    inst->event_args[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inst->error_text));
    rfNotifyAfterEvent(inst, RFN_MESSAGETEXT);
    if (!rfIsInstance(inst))
        return 1;
    if (inst->error_text)
        qwstg_fee(inst->stg, inst->error_text);
    inst->error_text = nullptr;
    return 1;
}

int rfNotifyCellChanging(RF_INSTANCE* inst, int32_t current, int32_t next)
{
    if (!(inst->event_mask[1] & 0x400000u) || (rfIsNestedChild(inst) && !(inst->state_flags & RF_STATE_QUERY_MODE)))
        return 1;
    inst->event_args[0] = static_cast<uint32_t>(current + 1);
    inst->event_args[1] = static_cast<uint32_t>(next + 1);
    return rfNotifyAfterEvent(inst, RFN_ROWCHANGING) == 0 ? 1 : 0;
}

long rfNotifyItemFocusChanged(RF_INSTANCE* inst)
{
    if (!(inst->event_mask[0] & 0x100000u))
        return 0;
    RF_DEFINITION* def = inst->definition;
    int32_t offset = 0;
    inst->event_args[1] = 0;
    if (def->current_column >= 0 && def->tab_columns && def->current_column < def->tab_column_count) {
        RF_GOB* object = def->tab_columns[def->current_column];
        inst->event_args[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object->vm_object));
        if (auto* part = static_cast<RF_GOB_COLUMN*>(object->part))
            offset = part->row_in_detail;
    }
    inst->event_args[0] = static_cast<uint32_t>(def->current_row + offset + 1);
    return rfNotifyAfterEvent(inst, RFN_ITEMCHANGEFOCUS);
}
