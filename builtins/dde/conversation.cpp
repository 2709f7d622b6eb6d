// The conversation model both sides share: the process-wide initiate state and the broadcast,
// atoms and memory blocks, the lists of a window's control record, the three modal waits, and the
// frame helpers of the built-ins.
// Relies on the window layer's records and lookups, the built-in frame and the interpreter's
// arguments.
#include "builtins/dde/internal.h"

#include <mbstring.h>

#include <cstring>

using namespace qw::builtins;

namespace qw::dde {

InitiateState& initiate_state()
{
    static InitiateState state;
    return state;
}

HWND initiate(HWND own, const char* application, const char* topic)
{
    const ATOM app = GlobalAddAtomA(application);
    const ATOM top = GlobalAddAtomA(topic);
    InitiateState& state = initiate_state();
    state.initiating = true;
    state.answer = nullptr;
    // Only a window of this process that accepts this broadcast can say the conversation existed.
    state.conversation_existed = false;
    // Every top-level window handles it before SendMessage returns; FN_DDEOnAck takes the answers.
    SendMessageA(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(own), MAKELPARAM(app, top));
    state.initiating = false;
    if (app)
        GlobalDeleteAtom(app);
    if (top)
        GlobalDeleteAtom(top);
    HWND answer = state.answer;
    state.answer = nullptr;
    return answer;
}

bool same_name(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return _stricmp(a, b) == 0;
}

std::string atom_name(ATOM atom, bool* ok)
{
    char name[kNameLength] = "";
    const UINT length = atom ? GlobalGetAtomNameA(atom, name, sizeof name) : 0;
    if (ok)
        *ok = length > 0;
    return std::string(name, length);
}

namespace {

void copy_text(char* to, const char* text)
{
    if (IsDBCS())
        _mbscpy(reinterpret_cast<unsigned char*>(to), reinterpret_cast<const unsigned char*>(text));
    else
        std::strcpy(to, text);
}

}  // namespace

HGLOBAL data_block(const char* text, WORD flags)
{
    const size_t length = std::strlen(text);
    HGLOBAL block = GlobalAlloc(kBlockFlags, length + 7);
    auto* p = block ? static_cast<unsigned char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    auto* words = reinterpret_cast<WORD*>(p);
    words[0] = flags;
    words[1] = static_cast<WORD>(kTextFormat);
    copy_text(reinterpret_cast<char*>(p + kDataHeader), text);
    GlobalUnlock(block);
    return block;
}

HGLOBAL execute_block(const char* text)
{
    HGLOBAL block = GlobalAlloc(kBlockFlags, std::strlen(text) + 1);
    auto* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    copy_text(p, text);
    GlobalUnlock(block);
    return block;
}

std::string block_text(HGLOBAL block, size_t offset)
{
    const SIZE_T size = block ? GlobalSize(block) : 0;
    if (size <= offset)
        return {};
    const auto* p = static_cast<const char*>(GlobalLock(block));
    if (!p)
        return {};
    const char* text = p + offset;
    const size_t room = size - offset;
    const auto* end = static_cast<const char*>(std::memchr(text, 0, room));
    std::string copy(text, end ? static_cast<size_t>(end - text) : room);
    GlobalUnlock(block);
    return copy;
}

bool block_flags(HGLOBAL block, WORD* flags, WORD* format)
{
    if (!block || GlobalSize(block) < kDataHeader)
        return false;
    const auto* words = static_cast<const WORD*>(GlobalLock(block));
    if (!words)
        return false;
    *flags = words[0];
    if (format)
        *format = words[1];
    GlobalUnlock(block);
    return true;
}

FN_RUNTIME_REC* record_of_window(HWND window)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    return r ? qw::windows::record_of(r->session) : nullptr;
}

char* copy_name(obthis* s, const char* text) { return qwstg_strdup(s->storage, text ? text : "", nullptr); }

namespace {

void free_items(obthis* s, shlist* items)
{
    if (!items)
        return;
    for (void* item = shlist_get_first(items); item; item = shlist_get_next(items))
        qwstg_fee(s->storage, item);
    shlist_delete(items);
}

}  // namespace

void free_conversation(obthis* s, FN_DDE_CONVERSATION* c)
{
    free_items(s, c->items);
    qwstg_fee(s->storage, c->application);
    qwstg_fee(s->storage, c->topic);
    qwstg_fee(s->storage, c);
}

void free_server(obthis* s, FN_DDE_SERVER* e)
{
    free_items(s, e->items);
    qwstg_fee(s->storage, e->application);
    qwstg_fee(s->storage, e->topic);
    qwstg_fee(s->storage, e);
}

bool has_item(shlist* items, const char* item)
{
    if (!items)
        return false;
    for (shlist_node* n = items->first; n; n = n->next)
        if (same_name(static_cast<const char*>(n->data), item))
            return true;
    return false;
}

void add_item(obthis* s, shlist** items, const char* item)
{
    if (has_item(*items, item))
        return;
    if (!*items)
        *items = shlist_new(s->storage, nullptr);
    if (*items)
        shlist_insert(*items, copy_name(s, item));
}

void remove_current(shlist** list)
{
    shlist_remove(*list);
    if (shlist_get_count(*list) == 0) {
        shlist_delete(*list);
        *list = nullptr;
    }
}

// ---- the built-ins' frame

long answer(obthis* s, long value) { return return_int(s, value, false); }
long answer_long(obthis* s, long value) { return return_long(s, value, false); }
long null_answer(obthis* s, bool long_result)
{
    return return_null_with(s, long_result ? OT_TYPE_LONG : OT_TYPE_INT, static_cast<unsigned long>(FN_DDE_NULL_VALUE));
}
long no_record(obthis* s)
{
    rt_error(s, kErrNullObject);
    return answer(s, -10);
}

Arg::Arg(obthis* s) : null(true), is_string(false), number(0)
{
    NodeArg a(s);
    null = a.null();
    is_string = a.type() == OT_TYPE_STRING;
    if (null)
        return;
    if (is_string)
        text = a.text();
    else
        number = ot_get_long_value(s, a.node());
}

long call_on_window(obthis* s, unsigned long argc, long(QWAPI* global)(obthis*, unsigned long))
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    CTLDATA* r = FN_CtlFromObInst(s, current_object(s));
    if (!rec || !r)
        return global(s, argc);
    HWND saved = rec->event_window;
    rec->event_window = r->hwnd;
    const long result = global(s, argc);
    rec->event_window = saved;
    return result;
}

// ---- the waits

namespace {

enum class WaitFor { Ack, ExecAck, Data };

long wait(FN_RUNTIME_REC* rec, HWND partner, WaitFor kind, MSG* data)
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND current = rec->event_window;
    const long timeout = rec->dde_timeout > 0 ? rec->dde_timeout : 0;
    const UINT_PTR timer = SetTimer(current, FN_DDE_WAIT_TIMER, static_cast<UINT>(timeout), nullptr);
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeout);
    long result = 0;
    for (bool done = false; !done;) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (static_cast<long>(GetTickCount() - deadline) >= 0)
                break;
            WaitMessage();
            continue;
        }
        const bool from_partner = reinterpret_cast<HWND>(msg.wParam) == partner;
        if (msg.message == WM_DDE_ACK && from_partner) {
            UINT_PTR low = 0, high = 0;
            UnpackDDElParam(WM_DDE_ACK, msg.lParam, &low, &high);
            FreeDDElParam(WM_DDE_ACK, msg.lParam);
            // Only the fAck bit makes an answer positive: a busy server did nothing.
            const bool positive = (low & kAck) != 0;
            if (kind == WaitFor::Ack) {
                if (high >= 0xC000)
                    GlobalDeleteAtom(static_cast<ATOM>(high));
                result = positive ? 1 : 0;
            } else if (kind == WaitFor::ExecAck) {
                if (!positive)
                    GlobalFree(reinterpret_cast<HGLOBAL>(high));
                result = positive ? 1 : 0;
            } else {
                if (high)
                    GlobalDeleteAtom(static_cast<ATOM>(high));
                result = 0;
            }
            done = true;
        } else if (msg.message == WM_DDE_TERMINATE && from_partner && kind != WaitFor::Data) {
            result = kind == WaitFor::Ack ? 1 : 2;
            done = true;
        } else if (msg.message == WM_DDE_DATA && from_partner && kind == WaitFor::Data) {
            *data = msg;
            result = 1;
            done = true;
        } else if (msg.message == WM_QUIT) {
            // Back in the queue with its own exit code, so that the message loop ends as asked.
            PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, msg.wParam, msg.lParam);
            done = true;
        } else if (msg.message == WM_TIMER && msg.wParam == timer && msg.hwnd == current) {
            // the wait's own timer: it only wakes WaitMessage
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (current && !IsWindow(current))
                done = true;
        }
        if (!done && static_cast<long>(GetTickCount() - deadline) >= 0)
            done = true;
    }
    if (kind == WaitFor::Ack && result == 1)
        rec->dde_ack = 1;
    if (timer)
        KillTimer(current, timer);
    SetCursor(previous);
    return result;
}

}  // namespace

}  // namespace qw::dde

using namespace qw::dde;

extern "C" {

long QWAPI FN_DDEWaitAck(FN_RUNTIME_REC* rec, HWND partner)
{
    return rec ? wait(rec, partner, WaitFor::Ack, nullptr) : 0;
}

long QWAPI FN_DDEWaitExecAck(FN_RUNTIME_REC* rec, HWND partner)
{
    return rec ? wait(rec, partner, WaitFor::ExecAck, nullptr) : 0;
}

long QWAPI FN_DDEWaitData(FN_RUNTIME_REC* rec, HWND partner, MSG* message)
{
    return rec && message ? wait(rec, partner, WaitFor::Data, message) : 0;
}

ATOM QWAPI FN_DDEAtomDup(ATOM atom)
{
    bool ok = false;
    const std::string name = atom_name(atom, &ok);
    return ok ? GlobalAddAtomA(name.c_str()) : 0;
}

FN_DDE_CONVERSATION* QWAPI FN_DDEConvFind(FN_RUNTIME_REC* rec, HWND partner)
{
    CTLDATA* r = rec ? FN_CtlFromHwnd(rec->dde_receiver) : nullptr;
    if (!r || !r->dde_conversations)
        return nullptr;
    for (shlist_node* n = r->dde_conversations->first; n; n = n->next)
        if (static_cast<FN_DDE_CONVERSATION*>(n->data)->partner == partner)
            return static_cast<FN_DDE_CONVERSATION*>(n->data);
    return nullptr;
}

long QWAPI FN_DDEServerExists(obthis* s, const char* application, const char* topic)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec || !rec->active_objects)
        return 0;
    for (shlist_node* n = rec->active_objects->first; n; n = n->next) {
        auto* r = static_cast<CTLDATA*>(n->data);
        if (!r || !r->dde_servers)
            continue;
        for (shlist_node* e = r->dde_servers->first; e; e = e->next) {
            auto* server = static_cast<FN_DDE_SERVER*>(e->data);
            if (same_name(server->application, application) && same_name(server->topic, topic))
                return 1;
        }
    }
    return 0;
}

}  // extern "C"
