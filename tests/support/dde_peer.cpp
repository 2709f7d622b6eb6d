// The DDE partner of the tests.
#include "tests/support/dde_peer.h"

#include <dde.h>

namespace qwt {

namespace {

// Runs a never-shown window on a thread of its own that answers DDE messages by a script and logs
// them. The constructor starts the thread and waits for the window; after that the window
// procedure hands messages in the DDE range to on_message, which copies the script, records the
// message and then replies. The test's thread and the peer's thread share the script and the
// records, both guarded by one mutex. Closing the window ends the message loop, and the destructor
// waits for that.
constexpr char kClassName[] = "QwTestDdePeer";
// Bit 0x8000 means "positive" in an acknowledgement's status word but "please acknowledge" in a
// data block's flags, hence two names for one value.
constexpr WORD kAck = 0x8000, kBusy = 0x4000, kRelease = 0x2000, kAckReq = 0x8000;

// A zero atom gives an empty string. Atom names hold at most 255 characters, so the buffer fits
// the longest with its terminator.
std::string name_of(ATOM atom)
{
    char name[256] = "";
    const UINT n = atom ? GlobalGetAtomNameA(atom, name, sizeof name) : 0;
    return std::string(name, n);
}

// The block's words and its text from the offset, within the block's size.
void read_block(HGLOBAL block, size_t offset, DdePeer::Record& r)
{
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const auto* p = size ? static_cast<const unsigned char*>(GlobalLock(block)) : nullptr;
    if (!p)
        return;
    // Offset 4 stands for a block that opens with two words, flags and format. An execute's block
    // is text from byte 0, so its record keeps zeros there.
    if (offset && size >= 4) {
        r.flags = reinterpret_cast<const WORD*>(p)[0];
        r.format = reinterpret_cast<const WORD*>(p)[1];
    }
    for (size_t k = offset; k < size && p[k]; ++k)
        r.text += static_cast<char>(p[k]);
    GlobalUnlock(block);
}

// The five extra bytes are the two header words and a terminator, which GMEM_ZEROINIT supplies:
// "data" takes 9 bytes. The peer keeps no handle to the block, so releasing it falls to the
// receiver.
HGLOBAL make_data(const std::string& text, WORD flags)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, text.size() + 5);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    reinterpret_cast<WORD*>(p)[0] = flags;
    reinterpret_cast<WORD*>(p)[1] = CF_TEXT;
    memcpy(p + 4, text.data(), text.size());
    GlobalUnlock(block);
    return block;
}

// Negative and Terminate both give 0; callers filter out Silent first.
WORD status_of(DdePeer::Answer a) { return a == DdePeer::Answer::Positive ? kAck : a == DdePeer::Answer::Busy ? kBusy : 0; }

}  // namespace

const char* dde_message_name(UINT message)
{
    // The order follows the message numbers: WM_DDE_ACK is WM_DDE_FIRST + 4 and so yields "ACK".
    static const char* const names[] = {"INITIATE", "TERMINATE", "ADVISE", "UNADVISE", "ACK",
                                        "DATA",     "REQUEST",   "POKE",   "EXECUTE"};
    return message >= WM_DDE_FIRST && message <= WM_DDE_LAST ? names[message - WM_DDE_FIRST] : "?";
}

DdePeer::DdePeer(Script script) : script_(std::move(script))
{
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, run, this, 0, &thread_id_);
    WaitForSingleObject(ready_, 5000);
}

DdePeer::~DdePeer()
{
    // Only the thread that made a window can destroy it, so the close is posted; WM_DESTROY then
    // posts the quit message that ends run.
    if (window_)
        PostMessageA(window_, WM_CLOSE, 0, 0);
    if (thread_) {
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    CloseHandle(ready_);
}

DWORD WINAPI DdePeer::run(void* self)
{
    auto* peer = static_cast<DdePeer*>(self);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);  // a second peer finds it registered
    peer->window_ = CreateWindowA(kClassName, "dde peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Messages sent during creation find no peer here and take the default path. The event is set
    // afterwards, so a woken constructor finds window_ filled in and DDE messages reaching
    // on_message.
    SetWindowLongPtrA(peer->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
    SetEvent(peer->ready_);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

LRESULT CALLBACK DdePeer::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* peer = reinterpret_cast<DdePeer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (peer && message >= WM_DDE_FIRST && message <= WM_DDE_LAST) {
        peer->on_message(message, reinterpret_cast<HWND>(wparam), lparam);
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wparam, lparam);
}

void DdePeer::on_message(UINT message, HWND sender, LPARAM lparam)
{
    Script script;
    {
        // The copy keeps one message's answer consistent if set_script is called meanwhile, and
        // lets the lock go before add, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(lock_);
        script = script_;
    }
    Record r;
    r.message = message;
    r.sender = sender;
    const auto me = reinterpret_cast<WPARAM>(window_);
    UINT_PTR low = 0, high = 0;
    switch (message) {
    case WM_DDE_INITIATE: {
        r.item = name_of(LOWORD(lparam));
        r.topic = name_of(HIWORD(lparam));
        add(r);
        // An initiate is acknowledged with SendMessage, not posted like the other replies, and
        // with fresh atoms that the client deletes.
        if (!script.application.empty() && _stricmp(r.item.c_str(), script.application.c_str()) == 0 &&
            _stricmp(r.topic.c_str(), script.topic.c_str()) == 0)
            SendMessageA(sender, WM_DDE_ACK, me,
                         MAKELPARAM(GlobalAddAtomA(r.item.c_str()), GlobalAddAtomA(r.topic.c_str())));
        return;
    }
    case WM_DDE_TERMINATE:
        add(r);
        if (script.answer_terminate)
            PostMessageA(sender, WM_DDE_TERMINATE, me, 0);
        return;
    case WM_DDE_EXECUTE:
        read_block(reinterpret_cast<HGLOBAL>(lparam), 0, r);
        add(r);
        // The acknowledgement hands the client its own block handle back, so the block stays the
        // client's to free. Only execute acts on Terminate; elsewhere it becomes a negative
        // acknowledgement.
        if (script.execute == Answer::Terminate)
            PostMessageA(sender, WM_DDE_TERMINATE, me, 0);
        else if (script.execute != Answer::Silent)
            PostMessageA(sender, WM_DDE_ACK, me, PackDDElParam(WM_DDE_ACK, status_of(script.execute), lparam));
        return;
    case WM_DDE_REQUEST: {
        const auto item = static_cast<ATOM>(HIWORD(lparam));
        r.item = name_of(item);
        r.format = LOWORD(lparam);
        add(r);
        if (script.request == Answer::Positive)
            PostMessageA(sender, WM_DDE_DATA, me,
                         PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(make_data(script.data, script.data_flags)),
                                       item));
        else if (script.request != Answer::Silent)
            PostMessageA(sender, WM_DDE_ACK, me, PackDDElParam(WM_DDE_ACK, status_of(script.request), item));
        return;
    }
    case WM_DDE_POKE:
    case WM_DDE_ADVISE:
    case WM_DDE_DATA: {
        UnpackDDElParam(message, lparam, &low, &high);
        r.item = name_of(static_cast<ATOM>(high));
        read_block(reinterpret_cast<HGLOBAL>(low), 4, r);
        add(r);
        const Answer a = message == WM_DDE_POKE ? script.poke : message == WM_DDE_ADVISE ? script.advise : Answer::Positive;
        // With flags 0x3000 a data block gets no acknowledgement, with 0xB000 it does; a poke or
        // an advise asks for one regardless of flags.
        const bool wants_ack = message != WM_DDE_DATA || (r.flags & kAckReq);
        if (wants_ack && a != Answer::Silent)
            PostMessageA(sender, WM_DDE_ACK, me, PackDDElParam(WM_DDE_ACK, status_of(a), high));
        else
            FreeDDElParam(message, lparam);
        // Accepting an advise passes its options block to the peer; a poke or data block passes
        // only with the release bit (0x3000 & 0x2000 is nonzero). Otherwise the sender still owns
        // it. The text was copied into the record earlier.
        if (a == Answer::Positive && (message == WM_DDE_ADVISE || (r.flags & kRelease)))
            GlobalFree(reinterpret_cast<HGLOBAL>(low));
        return;
    }
    case WM_DDE_UNADVISE:
        r.item = name_of(static_cast<ATOM>(HIWORD(lparam)));
        r.format = LOWORD(lparam);
        add(r);
        if (script.unadvise != Answer::Silent)
            PostMessageA(sender, WM_DDE_ACK, me,
                         PackDDElParam(WM_DDE_ACK, status_of(script.unadvise), HIWORD(lparam)));
        return;
    case WM_DDE_ACK:
        if (!UnpackDDElParam(WM_DDE_ACK, lparam, &low, &high)) {
            // The answer to an initiate: the application and topic atoms themselves, the
            // client's to delete.
            r.item = name_of(LOWORD(lparam));
            r.topic = name_of(HIWORD(lparam));
            GlobalDeleteAtom(LOWORD(lparam));
            GlobalDeleteAtom(HIWORD(lparam));
            add(r);
            return;
        }
        FreeDDElParam(WM_DDE_ACK, lparam);
        r.status = static_cast<WORD>(low);
        // String atoms lie in 0xC000 to 0xFFFF, so 0xC012 is looked up as a name, while a value
        // such as 0x10002 is logged as "65538".
        if (high >= 0xC000 && high <= 0xFFFF)
            r.item = name_of(static_cast<ATOM>(high));
        else
            r.text = std::to_string(high);  // an execute's block handle
        add(r);
        return;
    default: return;
    }
}

void DdePeer::add(Record r)
{
    std::lock_guard<std::mutex> guard(lock_);
    records_.push_back(std::move(r));
}

// Returns a copy, so the test can walk it while the peer's thread goes on adding.
std::vector<DdePeer::Record> DdePeer::records() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return records_;
}

size_t DdePeer::count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return records_.size();
}

void DdePeer::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    records_.clear();
}

void DdePeer::set_script(const Script& script)
{
    std::lock_guard<std::mutex> guard(lock_);
    script_ = script;
}

std::vector<std::string> DdePeer::names() const
{
    std::vector<std::string> out;
    // The lock is taken inside records() only; holding it here as well would deadlock.
    for (const Record& r : records())
        out.push_back(dde_message_name(r.message));
    return out;
}

}  // namespace qwt
