// The client built-ins: channels opened and closed, commands executed, items requested and poked
// (on a channel or in a one-shot conversation of an application and topic), and hot links
// started and stopped on the current window.
// Relies on the conversation model (internal.h), the built-in frame and references, and the
// window layer's records.
#include "builtins/dde/internal.h"

using namespace qw::builtins;
using namespace qw::dde;

namespace {

HWND as_window(long number) { return reinterpret_cast<HWND>(number); }

// Where an exchange goes: the server, the own window, and whether this call opened the
// conversation (the application-and-topic form).
struct Channel {
    HWND server = nullptr;
    HWND own = nullptr;
    bool one_shot = false;
};

// The forms after the leading arguments: (server [, own window]) or (application, topic).
// A null argument: *null set. No server answering the one-shot initiate: server null.
Channel channel_of(obthis* s, FN_RUNTIME_REC* rec, unsigned long rest, bool* null)
{
    // *null comes in set when a leading argument was null: nothing is initiated then.
    Channel c;
    c.own = rec->event_window;
    Arg second(s);
    if (rest < 2) {
        *null = *null || second.null;
        c.server = as_window(second.number);
        return c;
    }
    Arg third(s);
    *null = *null || second.null || third.null;
    if (*null)
        return c;
    if (second.is_string) {
        c.one_shot = true;
        c.server = initiate(c.own, second.text.c_str(), third.text.c_str());
    } else {
        c.server = as_window(second.number);
        c.own = as_window(third.number);
    }
    return c;
}

// Ends a conversation this call opened, unless an accepting window of this process already had
// it: 1 when the terminate was answered (or nothing was to end).
long end_one_shot(FN_RUNTIME_REC* rec, const Channel& c)
{
    if (!c.one_shot || initiate_state().conversation_existed)
        return 1;
    PostMessageA(c.server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(c.own), 0);
    return FN_DDEWaitAck(rec, c.server);
}

long finish(obthis* s, FN_RUNTIME_REC* rec, const Channel& c)
{
    if (!end_one_shot(rec, c))
        return answer(s, -3);
    return answer(s, rec->dde_ack ? 1 : -2);
}

CTLDATA* current_record(obthis* s, FN_RUNTIME_REC* rec)
{
    return rec && rec->event_window ? FN_ActObjFindByHwnd(s, rec->event_window) : nullptr;
}

FN_DDE_CONVERSATION* conversation_of(CTLDATA* r, const char* application, const char* topic, shlist_node** node)
{
    for (shlist_node* n = r->dde_conversations ? r->dde_conversations->first : nullptr; n; n = n->next) {
        auto* c = static_cast<FN_DDE_CONVERSATION*>(n->data);
        if (same_name(c->application, application) && same_name(c->topic, topic)) {
            if (node)
                *node = n;
            return c;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

long QWAPI fnOpenChannel(obthis* s, unsigned long argc)
{
    Arg application(s), topic(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    HWND own = rec ? rec->event_window : nullptr;
    bool null = application.null || topic.null;
    if (argc >= 3) {
        Arg window(s);
        null = null || window.null;
        own = as_window(window.number);
    }
    if (null)
        return null_answer(s, true);
    HWND server = initiate(own, application.text.c_str(), topic.text.c_str());
    return answer_long(s, server ? reinterpret_cast<long>(server) : -1);
}

long QWAPI fnCloseChannel(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "CloseChannel"))
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    Arg server(s);
    HWND own = rec ? rec->event_window : nullptr;
    bool null = server.null;
    if (argc >= 2) {
        Arg window(s);
        null = null || window.null;
        own = as_window(window.number);
    }
    if (null)
        return null_answer(s);
    if (!rec)
        return answer(s, -1);
    PostMessageA(as_window(server.number), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(own), 0);
    if (!FN_DDEWaitAck(rec, as_window(server.number)))
        return answer(s, -3);
    return answer(s, rec->dde_ack ? 1 : -2);
}

long QWAPI fnExecRemote(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "ExecRemote"))
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    Arg command(s);
    if (!rec)
        return answer(s, -1);
    bool null = command.null;
    const Channel c = channel_of(s, rec, argc > 0 ? argc - 1 : 0, &null);
    if (null)
        return null_answer(s);
    if (!c.server)
        return answer(s, -1);
    rec->dde_ack = 1;
    HGLOBAL block = execute_block(command.text.c_str());
    if (!block || !PostMessageA(c.server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(c.own), reinterpret_cast<LPARAM>(block))) {
        if (block)
            GlobalFree(block);
        end_one_shot(rec, c);
        return answer(s, -1);
    }
    switch (FN_DDEWaitExecAck(rec, c.server)) {
    case 2:
        GlobalFree(block);
        if (c.one_shot)
            PostMessageA(c.server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(c.own), 0);
        return answer(s, 1);
    case 1: GlobalFree(block); return finish(s, rec, c);
    default: end_one_shot(rec, c); return answer(s, -2);
    }
}

long QWAPI fnGetRemote(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "GetRemote"))
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    Arg item(s);
    RefArg target(s);
    if (!rec)
        return answer(s, -1);
    bool null = item.null || !target.pack;
    const Channel c = channel_of(s, rec, argc > 1 ? argc - 2 : 0, &null);
    if (null)
        return null_answer(s);
    if (!c.server)
        return answer(s, -1);
    const ATOM atom = GlobalAddAtomA(item.text.c_str());
    if (!PostMessageA(c.server, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(c.own), MAKELPARAM(kTextFormat, atom))) {
        if (atom)
            GlobalDeleteAtom(atom);
        end_one_shot(rec, c);
        return answer(s, -1);
    }
    MSG data = {};
    if (!FN_DDEWaitData(rec, c.server, &data)) {
        end_one_shot(rec, c);
        return answer(s, -2);
    }
    rec->dde_ack = 1;
    UINT_PTR block = 0, item_atom = 0;
    UnpackDDElParam(WM_DDE_DATA, data.lParam, &block, &item_atom);
    WORD flags = 0;
    const bool readable = block_flags(reinterpret_cast<HGLOBAL>(block), &flags);
    if (readable)
        target.assign_string(block_text(reinterpret_cast<HGLOBAL>(block), kDataHeader).c_str());
    if (!readable || !(flags & kAckReq))
        GlobalDeleteAtom(static_cast<ATOM>(item_atom));  // no acknowledgement carries it back
    rec->dde_partner = reinterpret_cast<HWND>(data.wParam);
    rec->dde_data = reinterpret_cast<HANDLE>(data.lParam);
    rec->dde_message = WM_DDE_DATA;
    rec->dde_receiver = data.hwnd;
    if (readable)
        ack_data(rec);
    else if (block)
        GlobalFree(reinterpret_cast<HGLOBAL>(block));
    FreeDDElParam(WM_DDE_DATA, data.lParam);
    // The message's lParam is gone: the event-context built-ins must not read it.
    rec->dde_data = nullptr;
    return finish(s, rec, c);
}

long QWAPI fnSetRemote(obthis* s, unsigned long argc)
{
    if (refused_in_secured_session(s, "SetRemote"))
        return 0;
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    Arg item(s), value(s);
    if (!rec)
        return answer(s, -1);
    bool null = item.null || value.null;
    const Channel c = channel_of(s, rec, argc > 1 ? argc - 2 : 0, &null);
    if (null)
        return null_answer(s);
    if (!c.server)
        return answer(s, -1);
    rec->dde_ack = 1;
    const ATOM atom = GlobalAddAtomA(item.text.c_str());
    HGLOBAL block = data_block(value.text.c_str(), kRelease);
    const LPARAM packed = block ? PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(block), atom) : 0;
    if (!block || !PostMessageA(c.server, WM_DDE_POKE, reinterpret_cast<WPARAM>(c.own), packed)) {
        if (block) {
            GlobalFree(block);
            FreeDDElParam(WM_DDE_POKE, packed);
        }
        if (atom)
            GlobalDeleteAtom(atom);
        end_one_shot(rec, c);
        return answer(s, -1);
    }
    if (FN_DDEWaitAck(rec, c.server))
        return finish(s, rec, c);
    GlobalFree(block);
    end_one_shot(rec, c);
    return answer(s, -2);
}

long QWAPI fnStartHotLink(obthis* s, unsigned long)
{
    if (refused_in_secured_session(s, "StartHotLink"))
        return 0;
    Arg item(s), application(s), topic(s);
    if (item.null || application.null || topic.null)
        return null_answer(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    CTLDATA* r = current_record(s, rec);
    if (!r)
        return no_record(s);
    HWND current = rec->event_window;
    FN_DDE_CONVERSATION* c = conversation_of(r, application.text.c_str(), topic.text.c_str(), nullptr);
    HWND server = nullptr;
    if (c) {
        if (has_item(c->items, item.text.c_str()))
            return answer(s, -1);
        server = c->partner;
    } else if (!(server = initiate(current, application.text.c_str(), topic.text.c_str()))) {
        return answer(s, -1);
    }
    const ATOM atom = GlobalAddAtomA(item.text.c_str());
    HGLOBAL options = GlobalAlloc(kBlockFlags, 6);
    auto* words = options ? static_cast<WORD*>(GlobalLock(options)) : nullptr;
    if (words) {
        words[0] = kAckReq;  // fDeferUpd clear: the data itself comes with each change
        words[1] = static_cast<WORD>(kTextFormat);
        GlobalUnlock(options);
    }
    const LPARAM packed = words ? PackDDElParam(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(options), atom) : 0;
    if (!words || !PostMessageA(server, WM_DDE_ADVISE, reinterpret_cast<WPARAM>(current), packed)) {
        if (options)
            GlobalFree(options);
        if (words)
            FreeDDElParam(WM_DDE_ADVISE, packed);
        if (atom)
            GlobalDeleteAtom(atom);
        return answer(s, -1);
    }
    if (!FN_DDEWaitAck(rec, server)) {
        PostMessageA(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(current), 0);
        FN_DDEWaitAck(rec, server);
        return answer(s, -2);
    }
    // The record may have gone with its window while the wait dispatched.
    r = current_record(s, rec);
    if (!r)
        return answer(s, 1);
    c = conversation_of(r, application.text.c_str(), topic.text.c_str(), nullptr);
    if (!c) {
        c = static_cast<FN_DDE_CONVERSATION*>(qwstg_alc(s->storage, sizeof(FN_DDE_CONVERSATION), nullptr));
        if (!c)
            return answer(s, 1);
        *c = {server, copy_name(s, application.text.c_str()), copy_name(s, topic.text.c_str()), nullptr};
        if (!r->dde_conversations)
            r->dde_conversations = shlist_new(s->storage, nullptr);
        shlist_insert(r->dde_conversations, c);
    }
    add_item(s, &c->items, item.text.c_str());
    return answer(s, 1);
}

long QWAPI fnStopHotLink(obthis* s, unsigned long)
{
    Arg item(s), application(s), topic(s);
    if (item.null || application.null || topic.null)
        return null_answer(s);
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    CTLDATA* r = current_record(s, rec);
    if (!r)
        return no_record(s);
    HWND current = rec->event_window;
    shlist_node* node = nullptr;
    FN_DDE_CONVERSATION* c = conversation_of(r, application.text.c_str(), topic.text.c_str(), &node);
    if (!c || !c->items)
        return answer(s, -1);
    shlist_node* found = nullptr;
    for (shlist_node* n = c->items->first; n && !found; n = n->next)
        if (same_name(static_cast<const char*>(n->data), item.text.c_str()))
            found = n;
    if (!found)
        return answer(s, -1);
    qwstg_fee(s->storage, found->data);
    shlist_set_current(c->items, found);
    remove_current(&c->items);
    HWND server = c->partner;
    const ATOM atom = GlobalAddAtomA(item.text.c_str());
    PostMessageA(server, WM_DDE_UNADVISE, reinterpret_cast<WPARAM>(current), MAKELPARAM(0, atom));
    const bool last = c->items == nullptr;
    if (!FN_DDEWaitAck(rec, server))
        return answer(s, -2);
    if (!last)
        return answer(s, 1);
    PostMessageA(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(current), 0);
    if (!FN_DDEWaitAck(rec, server))
        return answer(s, -3);
    r = current_record(s, rec);
    if (r && (c = conversation_of(r, application.text.c_str(), topic.text.c_str(), &node)) != nullptr) {
        shlist_set_current(r->dde_conversations, node);
        remove_current(&r->dde_conversations);
        free_conversation(s, c);
    }
    return answer(s, 1);
}

long QWAPI fnwOpenChannel(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnOpenChannel); }
long QWAPI fnwCloseChannel(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnCloseChannel); }
long QWAPI fnwExecRemote(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnExecRemote); }
long QWAPI fnwGetRemote(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnGetRemote); }
long QWAPI fnwSetRemote(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnSetRemote); }
long QWAPI fnwStartHotLink(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnStartHotLink); }
long QWAPI fnwStopHotLink(obthis* s, unsigned long argc) { return call_on_window(s, argc, fnStopHotLink); }

}  // extern "C"
