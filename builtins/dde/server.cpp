// The server side: the handlers the window procedure calls for each DDE message (the initiate
// accepted by the window or a child window or sheet of it that serves the pair, requests checked
// against the conversation, the server entry and its items, the events fired and answered), the
// closing window's terminates, StartServerDDE and StopServerDDE, and the built-ins that read and
// answer the message of a DDE event.
// Relies on the conversation model (internal.h), the built-in frame and references, the window
// layer's records, lookups and event firing.
#include "builtins/dde/internal.h"

#include <vector>

using namespace qw::builtins;
using namespace qw::dde;

namespace {

FN_DDE_CONVERSATION* conversation_with(CTLDATA* r, HWND partner, shlist_node** node = nullptr)
{
    for (shlist_node* n = r && r->dde_conversations ? r->dde_conversations->first : nullptr; n; n = n->next) {
        auto* c = static_cast<FN_DDE_CONVERSATION*>(n->data);
        if (c->partner == partner) {
            if (node)
                *node = n;
            return c;
        }
    }
    return nullptr;
}

FN_DDE_SERVER* server_of(CTLDATA* r)
{
    return r && r->dde_servers ? static_cast<FN_DDE_SERVER*>(r->dde_servers->first ? r->dde_servers->first->data : nullptr)
                               : nullptr;
}

bool serves(const FN_DDE_SERVER* e, const char* application, const char* topic)
{
    // An empty name in a message matches no entry.
    return e && *application && *topic && same_name(e->application, application) && same_name(e->topic, topic);
}

// The item atom of a request, by the message's lParam form.
ATOM item_atom_of(UINT message, LPARAM lparam, UINT_PTR* low = nullptr)
{
    UINT_PTR lo = 0, hi = 0;
    if (message == WM_DDE_REQUEST || message == WM_DDE_UNADVISE) {
        lo = LOWORD(lparam);
        hi = HIWORD(lparam);
    } else {
        UnpackDDElParam(message, lparam, &lo, &hi);
    }
    if (low)
        *low = lo;
    return static_cast<ATOM>(hi);
}

void refuse(HWND window, HWND sender, ATOM item)
{
    PostMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), PackDDElParam(WM_DDE_ACK, 0, item));
}

// Checks an ADVISE, UNADVISE, REQUEST or POKE; a refused one is answered negatively. A request
// whose item names nothing, or a window without a control record, gets no answer at all.
bool check_request(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    UINT_PTR low = 0;
    const ATOM item = item_atom_of(message, lparam, &low);
    const bool all_items = message == WM_DDE_UNADVISE && item == 0;
    bool readable = all_items;
    const std::string name = all_items ? std::string() : atom_name(item, &readable);
    if (!readable)
        return false;
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_RUNTIME_REC* rec = r ? qw::windows::record_of(r->session) : nullptr;
    if (!rec)
        return false;
    rec->dde_receiver = window;
    const FN_DDE_CONVERSATION* c = conversation_with(r, sender);
    const FN_DDE_SERVER* e = server_of(r);
    bool accepted = c && e && same_name(e->application, c->application) && same_name(e->topic, c->topic);
    if (accepted && !all_items && e->items && shlist_get_count(e->items) > 0)
        accepted = has_item(e->items, name.c_str());
    if (accepted && (message == WM_DDE_ADVISE || message == WM_DDE_POKE)) {
        // A block too small for its header is refused like one of another format.
        WORD flags = 0, format = 0;
        accepted = block_flags(reinterpret_cast<HGLOBAL>(low), &flags, &format) && format == kTextFormat;
    } else if (accepted && message == WM_DDE_REQUEST) {
        accepted = low == kTextFormat;
    }
    if (!accepted)
        refuse(window, sender, item);
    return accepted;
}

void record_message(FN_RUNTIME_REC* rec, HWND window, UINT message, HWND sender, LPARAM lparam)
{
    rec->dde_ack = 1;
    rec->dde_partner = sender;
    rec->dde_data = reinterpret_cast<HANDLE>(lparam);
    rec->dde_message = message;
    rec->dde_receiver = window;
}

void clear_message(FN_RUNTIME_REC* rec)
{
    rec->dde_partner = nullptr;
    rec->dde_data = nullptr;
    rec->dde_data_pending = 0;
}

// Fires the event; answers the record when the session still has it afterwards.
FN_RUNTIME_REC* fire(obthis* s, HWND window, long event_id)
{
    FN_EvtFireHwnd(window, 0, 0, event_id);
    return qw::windows::record_of(s);
}

// After a positive answer: the item linked or unlinked in the own window's conversations with
// the partner.
void finish_advise(FN_RUNTIME_REC* rec, UINT message, ATOM item)
{
    CTLDATA* r = FN_CtlFromHwnd(rec->dde_receiver);
    if (!r || !r->dde_conversations)
        return;
    obthis* s = r->session;
    const std::string name = item ? atom_name(item) : std::string();
    for (shlist_node* n = r->dde_conversations->first; n; n = n->next) {
        auto* c = static_cast<FN_DDE_CONVERSATION*>(n->data);
        if (c->partner != rec->dde_partner)
            continue;
        if (message == WM_DDE_ADVISE) {
            if (!name.empty())
                add_item(s, &c->items, name.c_str());
            continue;
        }
        for (shlist_node* i = c->items ? c->items->first : nullptr; i && c->items;) {
            shlist_node* next = i->next;
            if (name.empty() || same_name(static_cast<const char*>(i->data), name.c_str())) {
                qwstg_fee(s->storage, i->data);
                shlist_set_current(c->items, i);
                remove_current(&c->items);
            }
            i = next;
        }
    }
}

void on_advise(HWND window, UINT message, HWND sender, LPARAM lparam, long event_id)
{
    if (check_request(window, message, sender, lparam)) {
        CTLDATA* r = FN_CtlFromHwnd(window);
        obthis* s = r->session;
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        const ATOM item = item_atom_of(message, lparam);
        record_message(rec, window, message, sender, lparam);
        if ((rec = fire(s, window, event_id)) != nullptr) {
            const WORD status = rec->dde_ack ? kAck : 0;
            if (status)
                finish_advise(rec, message, item);
            PostMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(rec->dde_receiver),
                         PackDDElParam(WM_DDE_ACK, status, item));
            clear_message(rec);
        }
    }
    if (message == WM_DDE_ADVISE)
        FreeDDElParam(WM_DDE_ADVISE, lparam);
}

// The record of the session's current window (the global forms) or of the window object passed
// first; *application the first text when it came first.
struct ServerArgs {
    bool null = false;
    CTLDATA* record = nullptr;
    std::string application, topic;
    unsigned long consumed = 2;  // the arguments read
};

ServerArgs server_args(obthis* s)
{
    ServerArgs a;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    bool window_given = false;
    {
        NodeArg first(s);
        if (first.null()) {
            a.null = true;
        } else if (first.type() == OT_TYPE_STRING) {
            a.application = first.text();
        } else {
            window_given = true;
            a.consumed = 3;
            a.record = FN_CtlFromObInst(s, static_cast<OB_RTINST*>(ot_node_ptr(first.node())));
        }
    }
    if (window_given) {
        Arg application(s);
        a.null = a.null || application.null;
        a.application = application.text;
    } else if (rec && rec->event_window) {
        a.record = FN_ActObjFindByHwnd(s, rec->event_window);
    }
    Arg topic(s);
    a.null = a.null || topic.null;
    a.topic = topic.text;
    return a;
}

bool in_event(const FN_RUNTIME_REC* rec) { return rec && rec->dde_partner && rec->dde_data; }

long advise_update(obthis* s)
{
    Arg value(s), application(s), topic(s), item(s);
    if (value.null || application.null || topic.null || item.null)
        return null_answer(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    CTLDATA* r = rec && rec->event_window ? FN_ActObjFindByHwnd(s, rec->event_window) : nullptr;
    if (!r)
        return no_record(s);
    bool posted = false;
    for (shlist_node* n = r->dde_conversations ? r->dde_conversations->first : nullptr; n; n = n->next) {
        auto* c = static_cast<FN_DDE_CONVERSATION*>(n->data);
        if (!same_name(c->application, application.text.c_str()) || !same_name(c->topic, topic.text.c_str()) ||
            !has_item(c->items, item.text.c_str()))
            continue;
        const ATOM atom = GlobalAddAtomA(item.text.c_str());
        HGLOBAL block = data_block(value.text.c_str(), kRelease);
        const LPARAM packed = block ? PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), atom) : 0;
        if (block && PostMessageA(c->partner, WM_DDE_DATA, reinterpret_cast<WPARAM>(rec->event_window), packed)) {
            posted = true;
            continue;
        }
        if (block) {
            GlobalFree(block);
            FreeDDElParam(WM_DDE_DATA, packed);
        }
        if (atom)
            GlobalDeleteAtom(atom);
    }
    if (!posted)
        return answer(s, -1);
    rec->dde_ack = 1;
    return answer(s, 1);
}

}  // namespace

namespace qw::dde {

void ack_data(FN_RUNTIME_REC* rec)
{
    const auto lparam = reinterpret_cast<LPARAM>(rec->dde_data);
    UINT_PTR block = 0, item = 0;
    UnpackDDElParam(rec->dde_message, lparam, &block, &item);
    WORD flags = 0;
    if (!block_flags(reinterpret_cast<HGLOBAL>(block), &flags))
        return;
    const bool positive = rec->dde_ack != 0;
    if (rec->dde_message == WM_DDE_POKE || (flags & kAckReq))
        PostMessageA(rec->dde_partner, WM_DDE_ACK, reinterpret_cast<WPARAM>(rec->dde_receiver),
                     PackDDElParam(WM_DDE_ACK, positive ? kAck : 0, item));
    if ((flags & kRelease) && positive)
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
}

}  // namespace qw::dde

extern "C" {

long QWAPI FN_DDEOnInitiate(HWND window, HWND sender, LPARAM lparam)
{
    InitiateState& state = initiate_state();
    // A server already answered a broadcast of this process that is still running.
    if (state.answer)
        return 0;
    bool app_ok = false, topic_ok = false;
    const std::string application = atom_name(LOWORD(lparam), &app_ok);
    const std::string topic = atom_name(HIWORD(lparam), &topic_ok);
    if (!app_ok || !topic_ok)
        return 0;
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_RUNTIME_REC* rec = r ? qw::windows::record_of(r->session) : nullptr;
    if (!rec)
        return 0;
    if (serves(server_of(r), application.c_str(), topic.c_str())) {
        obthis* s = r->session;
        rec->dde_receiver = window;
        if (conversation_with(r, sender)) {
            state.conversation_existed = true;
        } else {
            state.conversation_existed = false;
            auto* c = static_cast<FN_DDE_CONVERSATION*>(qwstg_alc(s->storage, sizeof(FN_DDE_CONVERSATION), nullptr));
            if (!c)
                return 0;
            *c = {sender, copy_name(s, application.c_str()), copy_name(s, topic.c_str()), nullptr};
            if (!r->dde_conversations)
                r->dde_conversations = shlist_new(s->storage, nullptr);
            shlist_insert(r->dde_conversations, c);
        }
        const ATOM app = FN_DDEAtomDup(LOWORD(lparam)), top = FN_DDEAtomDup(HIWORD(lparam));
        SendMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), MAKELPARAM(app, top));
        return 1;
    }
    // Not served here: the child windows and sheets it owns, in order.
    long count = 0;
    HWND* owned = FN_WndCollect(r->session, window, &count);
    long accepted = 0;
    for (long k = 0; owned && k < count && !accepted; ++k) {
        const FN_WINDOW_REC* wr = FN_WndRecord(FN_CtlFromHwnd(owned[k]));
        if (wr && (wr->kind == FN_WND_CHILD || wr->kind == FN_WND_MDI_SHEET))
            accepted = FN_DDEOnInitiate(owned[k], sender, lparam);
    }
    if (owned)
        qwstg_fee(r->session->storage, owned);
    return accepted;
}

void QWAPI FN_DDEOnTerminate(HWND window, HWND sender)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    shlist_node* node = nullptr;
    FN_DDE_CONVERSATION* c = conversation_with(r, sender, &node);
    if (!c)
        return;
    shlist_set_current(r->dde_conversations, node);
    remove_current(&r->dde_conversations);
    free_conversation(r->session, c);
    PostMessageA(sender, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
}

void QWAPI FN_DDEOnAck(HWND, HWND sender, LPARAM lparam)
{
    InitiateState& state = initiate_state();
    if (state.initiating) {
        state.answer = sender;
        if (LOWORD(lparam))
            GlobalDeleteAtom(LOWORD(lparam));
        if (HIWORD(lparam))
            GlobalDeleteAtom(HIWORD(lparam));
        return;
    }
    UINT_PTR status = 0, high = 0;
    UnpackDDElParam(WM_DDE_ACK, lparam, &status, &high);
    // After an execute the high part is the command block, not an atom.
    if (high >= 0xC000 && high <= 0xFFFF)
        GlobalDeleteAtom(static_cast<ATOM>(high));
    FreeDDElParam(WM_DDE_ACK, lparam);
}

void QWAPI FN_DDEOnAdvise(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    on_advise(window, message, sender, lparam, FN_EVT_qwm_ddeadvise);
}

void QWAPI FN_DDEOnUnadvise(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    on_advise(window, message, sender, lparam, FN_EVT_qwm_ddeunadvise);
}

void QWAPI FN_DDEOnRequest(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    if (!check_request(window, message, sender, lparam))
        return;
    obthis* s = FN_CtlFromHwnd(window)->session;
    record_message(qw::windows::record_of(s), window, message, sender, lparam);
    // The script answers with SetDataDDE inside the event, which sends the item as an atom of
    // its own: the request's atom is the server's to delete afterwards.
    if (FN_RUNTIME_REC* rec = fire(s, window, FN_EVT_qwm_dderequest))
        clear_message(rec);
    GlobalDeleteAtom(item_atom_of(message, lparam));
}

namespace {

// A partner's data block (a poke, or data for an advise or a request) kept as the message of the
// event, fired, acknowledged as the script answered, and forgotten.
void deliver_data(obthis* s, HWND window, UINT message, HWND sender, LPARAM lparam, long event)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    record_message(rec, window, message, sender, lparam);
    rec->dde_data_pending = 1;
    if ((rec = fire(s, window, event)) != nullptr) {
        ack_data(rec);
        clear_message(rec);
    }
}

}  // namespace

void QWAPI FN_DDEOnPoke(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    if (check_request(window, message, sender, lparam))
        deliver_data(FN_CtlFromHwnd(window)->session, window, message, sender, lparam, FN_EVT_qwm_ddepoke);
    FreeDDElParam(WM_DDE_POKE, lparam);
}

void QWAPI FN_DDEOnData(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    UINT_PTR block = 0, item = 0;
    UnpackDDElParam(WM_DDE_DATA, lparam, &block, &item);
    WORD flags = 0;
    CTLDATA* r = FN_CtlFromHwnd(window);
    // A block too small for its flags fires nothing and is not answered.
    if (r && qw::windows::record_of(r->session) && block_flags(reinterpret_cast<HGLOBAL>(block), &flags))
        deliver_data(r->session, window, message, sender, lparam, FN_EVT_qwm_ddedata);
    FreeDDElParam(WM_DDE_DATA, lparam);
}

void QWAPI FN_DDEOnExecute(HWND window, UINT message, HWND sender, LPARAM lparam)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_RUNTIME_REC* rec = r ? qw::windows::record_of(r->session) : nullptr;
    if (!rec)
        return;
    obthis* s = r->session;
    record_message(rec, window, message, sender, lparam);
    if ((rec = fire(s, window, FN_EVT_qwm_ddeexecute)) != nullptr) {
        // The command block goes back to the client, whose to free it is.
        PostMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(rec->dde_receiver),
                     PackDDElParam(WM_DDE_ACK, rec->dde_ack ? kAck : 0, static_cast<UINT_PTR>(lparam)));
        clear_message(rec);
    }
}

void QWAPI FN_DDETerminateAll(HWND window)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_RUNTIME_REC* rec = r ? qw::windows::record_of(r->session) : nullptr;
    if (!rec || !r->dde_conversations)
        return;
    // The partners first: the waits dispatch messages that may change the list.
    std::vector<HWND> partners;
    for (shlist_node* n = r->dde_conversations->first; n; n = n->next)
        partners.push_back(static_cast<FN_DDE_CONVERSATION*>(n->data)->partner);
    for (HWND partner : partners) {
        PostMessageA(partner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(rec->event_window), 0);
        FN_DDEWaitAck(rec, partner);
    }
}

// ---- server built-ins

long QWAPI fnStartServerDDE(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "StartServerDDE"))
        return 0;
    ServerArgs a = server_args(s);
    if (a.null)
        return null_answer(s);
    CTLDATA* r = a.record;
    if (!r)
        return no_record(s);
    if (r->dde_servers || FN_DDEServerExists(s, a.application.c_str(), a.topic.c_str()))
        return answer(s, -1);
    auto* e = static_cast<FN_DDE_SERVER*>(qwstg_alc(s->storage, sizeof(FN_DDE_SERVER), nullptr));
    if (!e)
        return answer(s, -1);
    *e = {copy_name(s, a.application.c_str()), copy_name(s, a.topic.c_str()), shlist_new(s->storage, nullptr)};
    // The items, up to the first null one.
    for (unsigned long k = a.consumed; k < argc; ++k) {
        Arg item(s);
        if (item.null)
            break;
        shlist_insert(e->items, copy_name(s, item.text.c_str()));
    }
    r->dde_servers = shlist_new(s->storage, nullptr);
    shlist_insert(r->dde_servers, e);
    return answer(s, 1);
}

long QWAPI fnStopServerDDE(obthis* s, unsigned long)
{
    if (refused_in_secured_session(s, "StopServerDDE"))
        return 0;
    ServerArgs a = server_args(s);
    if (a.null)
        return null_answer(s);
    CTLDATA* r = a.record;
    if (!r)
        return no_record(s);
    FN_DDE_SERVER* e = server_of(r);
    if (!e)
        return answer(s, -1);
    // The window's one entry goes, whatever pair was given.
    free_server(s, e);
    shlist_delete(r->dde_servers);
    r->dde_servers = nullptr;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    for (;;) {
        r = FN_CtlFromHwnd(r->hwnd) == r ? r : nullptr;  // the waits dispatch: the window may go
        FN_DDE_CONVERSATION* c = nullptr;
        for (shlist_node* n = r && r->dde_conversations ? r->dde_conversations->first : nullptr; n && !c; n = n->next) {
            auto* each = static_cast<FN_DDE_CONVERSATION*>(n->data);
            if (same_name(each->application, a.application.c_str()) && same_name(each->topic, a.topic.c_str()))
                c = each;
        }
        if (!c)
            break;
        const HWND partner = c->partner;
        PostMessageA(partner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(rec->event_window), 0);
        if (!FN_DDEWaitAck(rec, partner))
            return answer(s, -3);
        shlist_node* node = nullptr;
        if (conversation_with(r, partner, &node) == c) {
            shlist_set_current(r->dde_conversations, node);
            remove_current(&r->dde_conversations);
            free_conversation(s, c);
        } else {
            break;
        }
    }
    return answer(s, 1);
}

long QWAPI fnRespondRemote(obthis* s, unsigned long)
{
    Arg flag(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec))
        return answer(s, -1);
    switch (rec->dde_message) {
    case WM_DDE_EXECUTE:
    case WM_DDE_DATA:
    case WM_DDE_POKE:
    case WM_DDE_REQUEST:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE: break;
    default: return answer(s, -1);
    }
    if (flag.null)
        return null_answer(s);
    rec->dde_ack = flag.number ? 1 : 0;
    return answer(s, 1);
}

long QWAPI fnGetDataDDE(obthis* s, unsigned long)
{
    if (refused_in_secured_session(s, "GetDataDDE"))
        return 0;
    RefArg target(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec) || (rec->dde_message != WM_DDE_DATA && rec->dde_message != WM_DDE_POKE))
        return answer(s, -1);
    UINT_PTR block = 0;
    const ATOM item = item_atom_of(rec->dde_message, reinterpret_cast<LPARAM>(rec->dde_data), &block);
    bool readable = false;
    atom_name(item, &readable);
    if (!readable)
        return answer(s, -1);
    if (!target.pack)
        return null_answer(s);
    WORD flags = 0;
    if (!block_flags(reinterpret_cast<HGLOBAL>(block), &flags))
        return null_answer(s);
    target.assign_string(block_text(reinterpret_cast<HGLOBAL>(block), kDataHeader).c_str());
    return answer(s, 1);
}

long QWAPI fnGetDataDDEOrigin(obthis* s, unsigned long)
{
    if (refused_in_secured_session(s, "GetDataDDEOrigin"))
        return 0;
    RefArg application(s), topic(s), item(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec) || rec->dde_message == WM_DDE_EXECUTE)
        return answer(s, -1);
    const ATOM atom = item_atom_of(rec->dde_message, reinterpret_cast<LPARAM>(rec->dde_data));
    bool readable = false;
    const std::string name = atom_name(atom, &readable);
    if (!readable)
        return answer(s, -1);
    if (!application.pack || !topic.pack || !item.pack)
        return null_answer(s);
    const FN_DDE_CONVERSATION* c = FN_DDEConvFind(rec, rec->dde_partner);
    if (!c)
        return answer(s, -1);
    application.assign_string(c->application);
    topic.assign_string(c->topic);
    item.assign_string(name.c_str());
    return answer(s, 1);
}

long QWAPI fnGetCommandDDE(obthis* s, unsigned long)
{
    RefArg target(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec) || rec->dde_message != WM_DDE_EXECUTE)
        return answer(s, -1);
    if (!target.pack)
        return null_answer(s);
    target.assign_string(block_text(static_cast<HGLOBAL>(rec->dde_data), 0).c_str());
    return answer(s, 1);
}

long QWAPI fnGetCommandDDEOrigin(obthis* s, unsigned long)
{
    RefArg application(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec) || rec->dde_message != WM_DDE_EXECUTE)
        return answer(s, -1);
    if (!application.pack)
        return null_answer(s);
    const FN_DDE_CONVERSATION* c = FN_DDEConvFind(rec, rec->dde_partner);
    if (!c)
        return answer(s, -1);
    application.assign_string(c->application);
    return answer(s, 1);
}

long QWAPI fnSetDataDDE(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "SetDataDDE"))
        return 0;
    if (argc == 4)
        return advise_update(s);
    if (argc != 1)
        return answer(s, -1);
    Arg value(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!in_event(rec))
        return answer(s, -1);
    const ATOM item = item_atom_of(rec->dde_message, reinterpret_cast<LPARAM>(rec->dde_data));
    if (!item)
        return answer(s, -1);
    if (value.null)
        return null_answer(s);
    const ATOM atom = FN_DDEAtomDup(item);
    const WORD flags = kRelease | (rec->dde_message == WM_DDE_REQUEST ? kResponse : 0);
    HGLOBAL block = data_block(value.text.c_str(), flags);
    const LPARAM packed = block ? PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), atom) : 0;
    if (block && PostMessageA(rec->dde_partner, WM_DDE_DATA, reinterpret_cast<WPARAM>(rec->dde_receiver), packed))
        return answer(s, 1);
    if (block) {
        GlobalFree(block);
        FreeDDElParam(WM_DDE_DATA, packed);
    }
    if (atom)
        GlobalDeleteAtom(atom);
    return answer(s, -1);
}

long QWAPI fnwStartServerDDE(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnStartServerDDE); }
long QWAPI fnwStopServerDDE(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnStopServerDDE); }
long QWAPI fnwRespondRemote(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnRespondRemote); }
long QWAPI fnwGetDataDDE(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnGetDataDDE); }
long QWAPI fnwGetDataDDEOrigin(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnGetDataDDEOrigin); }
long QWAPI fnwGetCommandDDE(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnGetCommandDDE); }
long QWAPI fnwGetCommandDDEOrigin(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnGetCommandDDEOrigin); }
long QWAPI fnwSetDataDDE(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnSetDataDDE); }

}  // extern "C"
