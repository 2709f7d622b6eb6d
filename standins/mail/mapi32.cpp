// A stand-in for the platform's Simple MAPI library, for the mail built-ins' tests: the twelve
// entries over a small message store in memory, a log of every call (one line each, with its
// session, flags and texts), results the test asks for, and a count of the buffers handed out and
// not yet given back with MAPIFreeBuffer. Sessions are numbered from 1; message identifiers are
// "msg1", "msg2", ...
#include <windows.h>
#include <mapi.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers the Simple MAPI calls from one process-wide store, so that a test can prepare mail, let
// the code under test call the library, and then read what happened. The test side fills the store
// with messages and one-shot results; the MAPI entries add a log line, take a pending result if
// there is one, and otherwise act on the messages. Buffers handed to callers are recorded in the
// store and leave it through MAPIFreeBuffer or a reset. Nothing here takes a lock, so calls must
// not run at the same time.
struct Person {
    std::string name, address;
};

// An empty type or conversation stands for a text the message does not have: MAPIReadMail hands
// out a null pointer for it. The MAPI_UNREAD bit in flags is the whole read state.
struct Message {
    std::string id, subject, note, type, date, conversation;
    ULONG flags = 0;
    Person originator;
    std::vector<Person> recipients;
};

// The keys of results are entry names without their "MAPI" prefix, spelled exactly as the entries
// spell them, for example "FindNext". In buffers the key is what counts; the mapped value is not
// read.
struct Store {
    std::vector<Message> messages;
    std::string log;
    std::map<std::string, ULONG> results;  // entry name -> result to answer once
    std::map<void*, int> buffers;          // live buffers handed out
    ULONG next_session = 1;
    int next_id = 1;
};

Store& store()
{
    // Made on the first call, so it is ready whichever entry is called first.
    static Store s;
    return s;
}

std::string hex(ULONG v)
{
    // Upper-case digits without padding: 0 gives "0x0" and 10 gives "0xA". A 32-bit value needs at
    // most 11 bytes with its terminator.
    char text[16];
    wsprintfA(text, "0x%lX", v);
    return text;
}

// Keeps a null pointer apart from an empty text in the log; it also lets std::string be built from
// arguments that may be null.
std::string text_of(const char* t) { return t ? t : "(null)"; }

void log(const std::string& line) { store().log += line + "\n"; }

// The result the test asked for, once, else 0.
ULONG result(const char* entry)
{
    auto it = store().results.find(entry);
    if (it == store().results.end())
        return SUCCESS_SUCCESS;
    // The value is copied out before the erase, which invalidates the iterator. The erase makes
    // the result good for one call: the next call of the same entry succeeds or fails on its own.
    const ULONG r = it->second;
    store().results.erase(it);
    return r;
}

// A buffer of the caller's, zeroed, counted until MAPIFreeBuffer.
void* new_buffer(size_t size)
{
    // MAPIReadMail and MAPIAddress rely on the zeroes: fields they do not set stay null, and a
    // name cut short keeps its terminator.
    void* p = calloc(1, size);
    if (p)
        store().buffers[p] = 1;
    return p;
}

// The pointer goes straight into the vector, so a change made through it stays in the store, and
// adding or deleting a message makes it invalid. A null id matches nothing.
Message* find(const char* id)
{
    for (Message& m : store().messages)
        if (id && m.id == id)
            return &m;
    return nullptr;
}

// One block holding the record, its recipients and every text.
MapiRecipDesc* person_block(const Person& p, ULONG recip_class)
{
    // The 2 is for the two terminators. A name of 12 characters and an address of 25 need 12 + 25
    // + 2 = 39 bytes after the record, and the address text starts 13 bytes after the name. One
    // block means that one MAPIFreeBuffer gives back everything.
    const size_t size = sizeof(MapiRecipDesc) + p.name.size() + p.address.size() + 2;
    auto* block = static_cast<char*>(new_buffer(size));
    auto* r = reinterpret_cast<MapiRecipDesc*>(block);
    char* texts = block + sizeof(MapiRecipDesc);
    memcpy(texts, p.name.c_str(), p.name.size() + 1);
    memcpy(texts + p.name.size() + 1, p.address.c_str(), p.address.size() + 1);
    r->ulRecipClass = recip_class;
    r->lpszName = texts;
    r->lpszAddress = texts + p.name.size() + 1;
    return r;
}

}  // namespace

extern "C" {

// ---- the tests' own entries

void WINAPI QwMailReset(void)
{
    // Must come before the store is replaced, since the store holds the list of live buffers. A
    // caller still holding one of them must not use it after the reset. Session and message
    // numbers start again at 1.
    for (auto& b : store().buffers)
        free(b.first);
    store() = Store();
}

// Messages, pending results and live buffers stay as they are.
void WINAPI QwMailClearLog(void) { store().log.clear(); }

// A message in the store: its identifier is answered into id (at least 16 characters).
void WINAPI QwMailAddMessage(const char* subject, const char* originator, ULONG flags, char* id)
{
    Message m;
    // The number grows with each message added and is not reused after a deletion, so an
    // identifier stays unique until the next reset. Type and conversation are left empty, which a
    // reader sees as null.
    m.id = "msg" + std::to_string(store().next_id++);
    m.subject = subject ? subject : "";
    m.note = "note of " + m.subject;
    m.date = "2026/12/28 10:00";
    m.flags = flags;
    m.originator = {originator ? originator : "", "SMTP:origin@example.org"};
    m.recipients = {{"Reader", "SMTP:reader@example.org"}};
    if (id)
        strcpy(id, m.id.c_str());
    store().messages.push_back(m);
}

// The next call of the entry (its name without "MAPI") answers the result.
void WINAPI QwMailSetResult(const char* entry, ULONG value) { store().results[entry] = value; }

// The log of the calls, one line each; the length it needs with its terminator.
ULONG WINAPI QwMailLog(char* buffer, ULONG size)
{
    const std::string& text = store().log;
    if (buffer && size) {
        // Leaves room for the terminator. With a log of 10 characters and a size of 4, three are
        // copied, the zero goes to buffer[3], and 11 is returned; a call without a buffer
        // therefore tells the caller how much to allocate.
        const size_t n = text.size() < size ? text.size() : size - 1;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<ULONG>(text.size() + 1);
}

ULONG WINAPI QwMailOutstanding(void) { return static_cast<ULONG>(store().buffers.size()); }

// 1 unread, 0 read, -1 no such message.
LONG WINAPI QwMailIsUnread(const char* id)
{
    Message* m = find(id);
    return m ? ((m->flags & MAPI_UNREAD) ? 1 : 0) : -1;
}

// ---- Simple MAPI

ULONG WINAPI MAPILogon(ULONG_PTR parent, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved, LPLHANDLE session)
{
    log("Logon " + hex(flags) + " " + text_of(profile) + "|" + text_of(password) + " parent " + hex(parent) +
        " reserved " + hex(reserved));
    // Asked for after the log line, so that a call told to fail is logged too. A session number is
    // used up only when the logon succeeds and the caller gave a place for it.
    const ULONG r = result("Logon");
    if (r == SUCCESS_SUCCESS && session)
        *session = store().next_session++;
    return r;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG)
{
    log("Logoff " + std::to_string(session));
    return result("Logoff");
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG)
{
    // The whole call becomes one line, built up before it is logged: the message, then its
    // recipients as class:name<address>, then its files as flags:path|name@position. The message
    // is not added to the store.
    std::string line = "SendMail " + std::to_string(session) + " " + hex(flags);
    if (message) {
        line += " " + text_of(message->lpszSubject) + " [" + text_of(message->lpszNoteText) + "] type " +
                text_of(message->lpszMessageType) + " flags " + hex(message->flFlags);
        for (ULONG i = 0; i < message->nRecipCount; ++i)
            line += " to " + std::to_string(message->lpRecips[i].ulRecipClass) + ":" +
                    text_of(message->lpRecips[i].lpszName) + "<" + text_of(message->lpRecips[i].lpszAddress) + ">";
        for (ULONG i = 0; i < message->nFileCount; ++i)
            line += " file " + std::to_string(message->lpFiles[i].flFlags) + ":" +
                    text_of(message->lpFiles[i].lpszPathName) + "|" + text_of(message->lpFiles[i].lpszFileName) +
                    "@" + std::to_string(message->lpFiles[i].nPosition);
    }
    log(line);
    return result("SendMail");
}

ULONG WINAPI MAPISendDocuments(ULONG_PTR parent, LPSTR delimiter, LPSTR paths, LPSTR names, ULONG)
{
    // The parent is logged as set or not, not by its value, so the line does not depend on a
    // window handle that changes from run to run.
    log("SendDocuments " + text_of(delimiter) + "|" + text_of(paths) + "|" + text_of(names) + " parent " +
        (parent ? "set" : "0"));
    return result("SendDocuments");
}

ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR type, LPSTR seed, FLAGS flags, ULONG, LPSTR id)
{
    log("FindNext " + std::to_string(session) + " " + hex(flags) + " " + text_of(type) + " " + text_of(seed));
    if (const ULONG r = result("FindNext"))
        return r;
    // Without a seed the search starts at the first message. With one, messages are passed over up
    // to and including the seed: with msg1, a read msg2 and an unread msg3, seed "msg1" and
    // MAPI_UNREAD_ONLY answer msg3. A seed that is no longer in the store is not met, so the
    // answer is MAPI_E_NO_MESSAGES.
    bool past_seed = !seed || !*seed;
    for (const Message& m : store().messages) {
        if (!past_seed) {
            past_seed = m.id == seed;
            continue;
        }
        if ((flags & MAPI_UNREAD_ONLY) && !(m.flags & MAPI_UNREAD))
            continue;
        strcpy(id, m.id.c_str());
        return SUCCESS_SUCCESS;
    }
    return MAPI_E_NO_MESSAGES;
}

ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR id, FLAGS flags, ULONG, lpMapiMessage* out)
{
    log("ReadMail " + std::to_string(session) + " " + text_of(id) + " " + hex(flags));
    if (const ULONG r = result("ReadMail"))
        return r;
    Message* m = find(id);
    if (!m)
        return MAPI_E_INVALID_MESSAGE;
    // one block: the record, the recipients, then the texts
    const size_t recips = m->recipients.size();
    // The 5 and the 2 count terminators, as does the 2 per recipient below. The sum covers texts
    // that may then be left out, so the block can be larger than needed but not smaller. A new
    // text written with put must be added here as well.
    size_t texts = m->subject.size() + m->note.size() + m->type.size() + m->date.size() + m->conversation.size() + 5 +
                   m->originator.name.size() + m->originator.address.size() + 2;
    for (const Person& p : m->recipients)
        texts += p.name.size() + p.address.size() + 2;
    // One descriptor more than there are recipients, for the originator at index 0; the recipients
    // start at index 1.
    const size_t head = sizeof(MapiMessage) + (recips + 1) * sizeof(MapiRecipDesc);
    auto* block = static_cast<char*>(new_buffer(head + texts));
    auto* msg = reinterpret_cast<MapiMessage*>(block);
    auto* people = reinterpret_cast<MapiRecipDesc*>(block + sizeof(MapiMessage));
    char* at = block + head;
    // Copies a text with its terminator to the next free place and moves on, so texts follow one
    // another without gaps and the returned pointer stays valid as long as the block.
    auto put = [&at](const std::string& t) {
        char* p = at;
        memcpy(p, t.c_str(), t.size() + 1);
        at += t.size() + 1;
        return p;
    };
    msg->lpszSubject = put(m->subject);
    msg->lpszNoteText = (flags & MAPI_ENVELOPE_ONLY) ? nullptr : put(m->note);
    msg->lpszMessageType = m->type.empty() ? nullptr : put(m->type);
    msg->lpszDateReceived = put(m->date);
    msg->lpszConversationID = m->conversation.empty() ? nullptr : put(m->conversation);
    msg->flFlags = m->flags;
    people[0] = {0, MAPI_ORIG, put(m->originator.name), put(m->originator.address), 0, nullptr};
    msg->lpOriginator = &people[0];
    for (size_t i = 0; i < recips; ++i)
        people[i + 1] = {0, MAPI_TO, put(m->recipients[i].name), put(m->recipients[i].address), 0, nullptr};
    msg->nRecipCount = static_cast<ULONG>(recips);
    msg->lpRecips = recips ? &people[1] : nullptr;
    // Comes after flFlags was filled, so the caller still sees the message as unread while the
    // store now has it as read. MAPI_PEEK leaves the store unchanged.
    if (!(flags & MAPI_PEEK))
        m->flags &= ~static_cast<ULONG>(MAPI_UNREAD);
    *out = msg;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISaveMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG, LPSTR id)
{
    // Records the call without storing the message or writing to id; what is logged is the
    // identifier the caller passed in.
    log("SaveMail " + std::to_string(session) + " " + hex(flags) + " " + text_of(id) + " " +
        text_of(message ? message->lpszSubject : nullptr));
    return result("SaveMail");
}

ULONG WINAPI MAPIDeleteMail(LHANDLE session, ULONG_PTR, LPSTR id, FLAGS flags, ULONG)
{
    log("DeleteMail " + std::to_string(session) + " " + text_of(id) + " " + hex(flags));
    if (const ULONG r = result("DeleteMail"))
        return r;
    auto& all = store().messages;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (id && it->id == id) {
            // The erase invalidates the iterator, so the loop must be left at once.
            all.erase(it);
            return SUCCESS_SUCCESS;
        }
    return MAPI_E_INVALID_MESSAGE;
}

ULONG WINAPI MAPIFreeBuffer(LPVOID buffer)
{
    // The lookup comes before the free: a pointer that was not handed out, or was already given
    // back, is logged and refused and does not reach free.
    auto it = store().buffers.find(buffer);
    if (it == store().buffers.end()) {
        log("FreeBuffer unknown");
        return MAPI_E_FAILURE;
    }
    free(buffer);
    store().buffers.erase(it);
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR, LPSTR caption, ULONG edit_fields, LPSTR labels, ULONG count,
                         lpMapiRecipDesc recips, FLAGS flags, ULONG, LPULONG new_count, lpMapiRecipDesc* new_recips)
{
    std::string line = "Address " + std::to_string(session) + " edit " + std::to_string(edit_fields) + " " +
                       text_of(caption) + " " + text_of(labels) + " " + hex(flags) + " recipients " +
                       std::to_string(count);
    for (ULONG i = 0; i < count && recips; ++i)
        line += " " + text_of(recips[i].lpszName);
    log(line);
    if (const ULONG r = result("Address"))
        return r;
    // the address book answers the recipients it got, and one more
    auto* block = static_cast<MapiRecipDesc*>(new_buffer((count + 1) * sizeof(MapiRecipDesc) + 64 * (count + 1)));
    // The texts follow the count + 1 descriptors in slots of 64 bytes, 32 for the name and 32 for
    // the address. With two recipients there are three slots, and "Added" lies 128 bytes in. At
    // most 31 characters of a name are copied, so the last byte of its half stays zero.
    char* texts = reinterpret_cast<char*>(block + count + 1);
    for (ULONG i = 0; i <= count; ++i) {
        const std::string name = i < count && recips ? text_of(recips[i].lpszName) : "Added";
        strncpy(texts, name.c_str(), 31);
        block[i].ulRecipClass = MAPI_TO;
        block[i].lpszName = texts;
        block[i].lpszAddress = texts + 32;
        strcpy(texts + 32, "SMTP:book");
        texts += 64;
    }
    *new_count = count + 1;
    *new_recips = block;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIDetails(LHANDLE session, ULONG_PTR, lpMapiRecipDesc recip, FLAGS flags, ULONG)
{
    log("Details " + std::to_string(session) + " " + hex(flags) + " " + text_of(recip ? recip->lpszName : nullptr));
    return result("Details");
}

ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, FLAGS flags, ULONG, lpMapiRecipDesc* out)
{
    log("ResolveName " + std::to_string(session) + " " + hex(flags) + " " + text_of(name));
    // A requested failure returns before a buffer is made, so it does not change the count of
    // outstanding buffers.
    if (const ULONG r = result("ResolveName"))
        return r;
    *out = person_block({std::string("Resolved ") + text_of(name), "SMTP:resolved@example.org"}, MAPI_TO);
    return SUCCESS_SUCCESS;
}

}  // extern "C"
