// libzorc.dll, our stand-in for the application server's ORB client library: memory blocks that
// know their size, references that are texts, request streams of typed items, and an in-process
// object adapter that runs a servant's handler when a stream is invoked (orb_standin.h).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "standins/orb/orb_standin.h"

struct ZorORB {
    long id;
};

struct ZorObjectRef {
    std::string key;
};

namespace {

enum Kind { kObject, kShort, kUShort, kLong, kULong, kLongLong, kFloat, kDouble, kBoolean, kChar, kBinary, kString, kMark };
const char* const kKindNames[] = {"object", "short", "ushort", "long", "ulong", "longlong", "float",
                                  "double", "bool", "char", "binary", "string", "mark"};

struct Item {
    Kind kind = kMark;
    long long whole = 0;
    double real = 0;
    std::string bytes;  // binary data, string text, object key, mark name
    bool null_object = false;
};

Item make_item(Kind kind, long long whole = 0, double real = 0, std::string bytes = {})
{
    Item item;
    item.kind = kind;
    item.whole = whole;
    item.real = real;
    item.bytes = std::move(bytes);
    return item;
}

struct Servant {
    std::vector<std::string> ids;
    ZorTestHandler handler = nullptr;
    void* context = nullptr;
};

/* Roles: a client's request stream, the serving stream a handler gets, a loopback stream. */
enum Role { kClient, kServing, kLoopback };

struct Stream : ZorStream {
    Role role = kClient;
    std::string target;
    std::string operation;
    bool oneway = false;
    std::vector<Item> out;       // what this end wrote
    std::vector<Item> received;  // what it reads (a loopback reads out)
    size_t cursor = 0;
    std::vector<Item>& input() { return role == kLoopback ? out : received; }
};

struct Block {
    unsigned long magic;
    unsigned long size;
};
const unsigned long kBlockMagic = 0x5A6F724DUL;  // "ZorM"

std::mutex g_lock;
std::map<std::string, Servant> g_servants;
std::string g_log;
std::string g_orb_arguments;
std::string g_last_request;
long g_last_oneway = 0;
long g_orb_failure = 0;
long g_fail_allocation = 0;
long g_live[3] = {0, 0, 0};  // blocks, streams, references
long g_orbs = 0;

unsigned long copy_out(const std::string& text, char* buffer, unsigned long size)
{
    if (buffer && size) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<unsigned long>(text.size());
}

void set(long* code, long value)
{
    if (code)
        *code = value;
}

ZorObjectRef* make_reference(const std::string& key)
{
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_live[2];
    return new ZorObjectRef{key};
}

Stream* as_stream(ZorStream* s) { return static_cast<Stream*>(s); }

void put(ZorStream* s, Item item)
{
    Stream* st = as_stream(s);
    st->out.push_back(std::move(item));
}

/* The next item of the input when it is of kind; otherwise MARSHAL (marks are skipped). */
const Item* take(ZorStream* s, Kind kind)
{
    Stream* st = as_stream(s);
    std::vector<Item>& in = st->input();
    while (st->cursor < in.size() && in[st->cursor].kind == kMark)
        ++st->cursor;
    if (st->status != 0)
        return nullptr;
    if (st->cursor >= in.size() || in[st->cursor].kind != kind) {
        st->status = ZOR_MARSHAL;
        return nullptr;
    }
    return &in[st->cursor++];
}

void* library_copy(const void* data, size_t size, size_t extra)
{
    static const ZorAllocSite site = {0, "char*", "stream", 0};
    char* block = static_cast<char*>(ZorMemory__alloc(&site, static_cast<unsigned long>(size + extra), 0));
    if (block) {
        if (size)
            memcpy(block, data, size);
        memset(block + size, 0, extra);
    }
    return block;
}

std::string item_text(const Item& item)
{
    char number[64];
    std::string text = kKindNames[item.kind];
    switch (item.kind) {
    case kObject:
        return text + " " + (item.null_object ? std::string("null") : item.bytes);
    case kFloat:
    case kDouble:
        snprintf(number, sizeof number, " %.17g", item.real);
        return text + number;
    case kBinary: {
        text += " " + std::to_string(item.bytes.size()) + ":";
        for (unsigned char c : item.bytes) {
            snprintf(number, sizeof number, "%02x", c);
            text += number;
        }
        return text;
    }
    case kString:
        return text + " '" + item.bytes + "'";
    case kMark:
        return item.bytes;
    default:
        return text + " " + std::to_string(item.whole);
    }
}

// ---- the stream operations

long op_carries_results(ZorStream*) { return 1; }

void op_invoke(ZorStream* s);

void op_finish(ZorStream* s)
{
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        --g_live[1];
    }
    delete as_stream(s);
}

void op_end_arguments(ZorStream* s) { put(s, make_item(kMark, 0, 0, "end-arguments")); }

void op_announce(ZorStream* s, long count) { put(s, make_item(kMark, 0, 0, "results(" + std::to_string(count) + ")")); }

void op_begin_user_exception(ZorStream* s)
{
    // What the reply held so far is dropped: the exception is the whole reply.
    as_stream(s)->out.clear();
    put(s, make_item(kMark, 0, 0, "user-exception"));
}

void op_write_object(ZorStream* s, ZorObjectRef* r)
{
    Item item = make_item(kObject);
    item.null_object = r == nullptr;
    if (r)
        item.bytes = r->key;
    put(s, item);
}

ZorObjectRef* op_read_object(ZorStream* s)
{
    const Item* item = take(s, kObject);
    return item && !item->null_object ? make_reference(item->bytes) : nullptr;
}

void op_write_short(ZorStream* s, short v) { put(s, make_item(kShort, v)); }
short op_read_short(ZorStream* s)
{
    const Item* i = take(s, kShort);
    return i ? static_cast<short>(i->whole) : 0;
}
void op_write_ushort(ZorStream* s, unsigned short v) { put(s, make_item(kUShort, v)); }
unsigned short op_read_ushort(ZorStream* s)
{
    const Item* i = take(s, kUShort);
    return i ? static_cast<unsigned short>(i->whole) : 0;
}
void op_write_long(ZorStream* s, long v) { put(s, make_item(kLong, v)); }
long op_read_long(ZorStream* s)
{
    const Item* i = take(s, kLong);
    return i ? static_cast<long>(i->whole) : 0;
}
void op_write_ulong(ZorStream* s, unsigned long v) { put(s, make_item(kULong, static_cast<long long>(v))); }
unsigned long op_read_ulong(ZorStream* s)
{
    const Item* i = take(s, kULong);
    return i ? static_cast<unsigned long>(i->whole) : 0;
}
void op_write_longlong(ZorStream* s, const long long* v) { put(s, make_item(kLongLong, v ? *v : 0)); }
long long op_read_longlong(ZorStream* s)
{
    const Item* i = take(s, kLongLong);
    return i ? i->whole : 0;
}
void op_write_float(ZorStream* s, float v) { put(s, make_item(kFloat, 0, v)); }
float op_read_float(ZorStream* s)
{
    const Item* i = take(s, kFloat);
    return i ? static_cast<float>(i->real) : 0.0f;
}
void op_write_double(ZorStream* s, const double* v) { put(s, make_item(kDouble, 0, v ? *v : 0.0)); }
double op_read_double(ZorStream* s)
{
    const Item* i = take(s, kDouble);
    return i ? i->real : 0.0;
}
void op_write_boolean(ZorStream* s, unsigned char v) { put(s, make_item(kBoolean, v ? 1 : 0)); }
unsigned char op_read_boolean(ZorStream* s)
{
    const Item* i = take(s, kBoolean);
    return i ? static_cast<unsigned char>(i->whole) : 0;
}
void op_write_char(ZorStream* s, char v) { put(s, make_item(kChar, static_cast<unsigned char>(v))); }
char op_read_char(ZorStream* s)
{
    const Item* i = take(s, kChar);
    return i ? static_cast<char>(i->whole) : 0;
}

void op_write_binary(ZorStream* s, const void* data, unsigned long length)
{
    Item item = make_item(kBinary);
    if (data && length)
        item.bytes.assign(static_cast<const char*>(data), length);
    put(s, item);
}

void op_read_binary(ZorStream* s, void** data, unsigned long* length)
{
    *data = nullptr;
    *length = 0;
    const Item* i = take(s, kBinary);
    if (!i)
        return;
    *data = library_copy(i->bytes.data(), i->bytes.size(), 0);
    if (!*data && !i->bytes.empty()) {
        s->status = ZOR_NO_MEMORY;
        return;
    }
    *length = static_cast<unsigned long>(i->bytes.size());
}

void op_write_string(ZorStream* s, const char* text, unsigned long length)
{
    Item item = make_item(kString);
    if (text)
        item.bytes.assign(text, length ? length : strlen(text));
    put(s, item);
}

void op_read_string(ZorStream* s, char** text, unsigned long* length)
{
    *text = nullptr;
    if (length)
        *length = 0;
    const Item* i = take(s, kString);
    if (!i)
        return;
    *text = static_cast<char*>(library_copy(i->bytes.data(), i->bytes.size(), 1));
    if (!*text) {
        s->status = ZOR_NO_MEMORY;
        return;
    }
    if (length)
        *length = static_cast<unsigned long>(i->bytes.size());
}

const ZorStreamOps kResultStreamOps = {
    op_carries_results, op_invoke,        op_finish,         op_end_arguments,  op_announce,
    op_begin_user_exception, op_write_object, op_read_object, op_write_short,  op_read_short,
    op_write_ushort,   op_read_ushort,    op_write_long,     op_read_long,      op_write_ulong,
    op_read_ulong,     op_write_longlong, op_read_longlong,  op_write_float,    op_read_float,
    op_write_double,   op_read_double,    op_write_boolean,  op_read_boolean,   op_write_char,
    op_read_char,      op_write_binary,   op_read_binary,    op_write_string,   op_read_string,
};

ZorStreamOps plain_ops()
{
    ZorStreamOps ops = kResultStreamOps;
    ops.carries_results = nullptr;
    return ops;
}
const ZorStreamOps kPlainStreamOps = plain_ops();

Stream* new_stream(Role role, const ZorStreamOps* ops)
{
    Stream* s = new Stream;
    s->ops = ops;
    s->status = 0;
    s->no_reply_body = 0;
    s->role = role;
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_live[1];
    return s;
}

/* Runs the target's servant on a serving stream and takes its reply. */
void op_invoke(ZorStream* s)
{
    Stream* client = as_stream(s);
    if (client->role != kClient || client->status != 0)
        return;
    Servant servant;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto found = g_servants.find(client->target);
        if (found == g_servants.end()) {
            client->status = ZOR_OBJECT_NOT_EXIST;
            return;
        }
        servant = found->second;
        g_last_request = client->operation;
        g_last_oneway = client->oneway;
    }
    Stream* serving = new_stream(kServing, client->ops);
    serving->target = client->target;
    serving->operation = client->operation;
    serving->received = client->out;
    servant.handler(servant.context, client->operation.c_str(), serving);
    client->received = std::move(serving->out);
    client->cursor = 0;
    client->status = serving->status;
    if (client->oneway) {
        client->received.clear();
        client->no_reply_body = 1;
        client->status = 0;
    }
    op_finish(serving);
}

std::vector<std::string> split_ids(const char* ids)
{
    std::vector<std::string> list;
    std::string text = ids ? ids : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            list.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

/* 0 yes, 1 no, -1 no servant. */
int servant_is_a(const std::string& key, const char* id)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_servants.find(key);
    if (found == g_servants.end())
        return -1;
    if (id && strcmp(id, "IDL:omg.org/CORBA/Object:1.0") == 0)
        return 0;
    for (const std::string& known : found->second.ids)
        if (id && known == id)
            return 0;
    return 1;
}

}  // namespace

extern "C" {

// ---- memory

void ZorMemory_log(const char* text)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_log += std::string("memory: ") + (text ? text : "") + "\n";
}

void* ZorMemory__alloc(const ZorAllocSite*, unsigned long size, long)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_fail_allocation > 0 && --g_fail_allocation == 0)
            return nullptr;
        ++g_live[0];
    }
    Block* block = static_cast<Block*>(calloc(1, sizeof(Block) + (size ? size : 1)));
    if (!block)
        return nullptr;
    block->magic = kBlockMagic;
    block->size = size;
    return block + 1;
}

void ZorMemory__free(void* memory, long)
{
    if (!memory)
        return;
    Block* block = static_cast<Block*>(memory) - 1;
    if (block->magic != kBlockMagic)
        return;  // not ours: leave it rather than corrupt the heap
    block->magic = 0;
    free(block);
    std::lock_guard<std::mutex> hold(g_lock);
    --g_live[0];
}

void ZorMemory_setParent(void*, void*) {}

unsigned long ZorMemory_size(const void* memory)
{
    if (!memory)
        return 0;
    const Block* block = static_cast<const Block*>(memory) - 1;
    return block->magic == kBlockMagic ? block->size : 0;
}

void ZorMemory_checkOn(void) {}
void ZorMemory_checkOff(void) {}
void ZorMemory_traceOn(void) {}
void ZorMemory_traceOff(void) {}
void ZorMemory_dump(void) {}

// ---- strings and decimals

char* ZorString_alloc(unsigned long length)
{
    static const ZorAllocSite site = {0, "char*", "string", 0};
    return static_cast<char*>(ZorMemory__alloc(&site, length + 1, 0));
}

char* ZorString_dup(const char* text)
{
    if (!text)
        return nullptr;
    return static_cast<char*>(library_copy(text, strlen(text), 1));
}

/* The first byte holds the scale; then two digits a byte, the last nibble the sign (12 plus,
 * 13 minus). */
long ZorBCD_StringToBinary(const char* text, unsigned char* bcd, unsigned long size)
{
    if (!text || !bcd || size < 2)
        return -1;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::string digits;
    long scale = 0;
    bool point = false;
    for (; *text; ++text) {
        if (*text == '.' && !point)
            point = true;
        else if (*text >= '0' && *text <= '9') {
            digits += *text;
            scale += point;
        } else
            return -1;
    }
    if (digits.empty())
        digits = "0";
    if (digits.size() % 2 == 0)
        digits.insert(digits.begin(), '0');
    unsigned long need = 1 + static_cast<unsigned long>(digits.size() + 1) / 2;
    if (need > size)
        return -1;
    bcd[0] = static_cast<unsigned char>(scale);
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = digits[i] - '0';
        int low = i + 1 < digits.size() ? digits[i + 1] - '0' : (negative ? 13 : 12);
        bcd[1 + i / 2] = static_cast<unsigned char>(high << 4 | low);
    }
    return static_cast<long>(need);
}

long ZorBCD_BinaryToString(const unsigned char* bcd, unsigned long length, char* text, unsigned long size)
{
    if (!bcd || length < 2 || !text || !size)
        return -1;
    std::string digits;
    bool negative = false;
    for (unsigned long i = 1; i < length; ++i) {
        int nibbles[2] = {bcd[i] >> 4, bcd[i] & 15};
        for (int k = 0; k < 2; ++k) {
            if (nibbles[k] <= 9)
                digits += static_cast<char>('0' + nibbles[k]);
            else if (i == length - 1 && k == 1)
                negative = nibbles[k] == 13;
            else
                return -1;
        }
    }
    size_t scale = bcd[0];
    while (digits.size() <= scale)
        digits.insert(digits.begin(), '0');
    if (scale)
        digits.insert(digits.end() - static_cast<long>(scale), '.');
    size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0' && digits[lead + 1] != '.')
        ++lead;
    digits.erase(0, lead);
    if (negative)
        digits.insert(digits.begin(), '-');
    copy_out(digits, text, size);
    return digits.size() < size ? static_cast<long>(digits.size()) : -1;
}

// ---- the ORB

ZorORB* new_ZorORB(long* code, int* argc, char** argv)
{
    std::lock_guard<std::mutex> hold(g_lock);
    int count = argc ? *argc : 0;
    g_orb_arguments = std::to_string(count) + ":";
    for (int i = 0; i < count && argv; ++i)
        g_orb_arguments += std::string(" ") + (argv[i] ? argv[i] : "(null)");
    if (g_orb_failure) {
        set(code, g_orb_failure);
        g_orb_failure = 0;
        return nullptr;
    }
    set(code, 0);
    return new ZorORB{++g_orbs};  // an ORB is never released
}

ZorORB* ZorORB_init(long* code, int* argc, char** argv) { return new_ZorORB(code, argc, argv); }

ZorORB* default_ZorORB(void)
{
    static ZorORB process_orb{0};
    return &process_orb;
}

void ZorORB_log(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format ? format : "", arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> hold(g_lock);
    g_log += line;
    g_log += "\n";
}

ZorObjectRef* ZorORB_string_to_object(long* code, ZorORB* orb, const char* text)
{
    if (!orb || !text || !*text) {
        set(code, !orb ? ZOR_BAD_PARAM : ZOR_INV_OBJREF);
        return nullptr;
    }
    set(code, 0);
    return make_reference(text);
}

char* ZorORB_object_to_string(long* code, ZorORB* orb, ZorObjectRef* reference)
{
    if (!orb || !reference) {
        set(code, ZOR_BAD_PARAM);
        return nullptr;
    }
    char* text = ZorString_dup(reference->key.c_str());
    set(code, text ? 0 : ZOR_NO_MEMORY);
    return text;
}

void* ZorORB_async(long* code, ZorORB*)
{
    set(code, ZOR_NO_IMPLEMENT);
    return nullptr;
}

// ---- object references

ZorObjectRef* new_ZorObjectRef(long* code, const char* text)
{
    set(code, 0);
    return make_reference(text ? text : "");
}

void delete_ZorObjectRef(ZorObjectRef* reference)
{
    if (!reference)
        return;
    delete reference;
    std::lock_guard<std::mutex> hold(g_lock);
    --g_live[2];
}

ZorObjectRef* ZorObjectRef_dup(long* code, ZorObjectRef* reference)
{
    if (!reference) {
        set(code, ZOR_BAD_PARAM);
        return nullptr;
    }
    set(code, 0);
    return make_reference(reference->key);
}

const char* ZorObjectRef_str(ZorObjectRef* reference) { return reference ? reference->key.c_str() : nullptr; }

unsigned char ZorObjectRef_isa(long* code, ZorObjectRef* reference, const char* id)
{
    if (!reference) {
        set(code, ZOR_BAD_PARAM);
        return 0;
    }
    int answer = servant_is_a(reference->key, id);
    set(code, answer < 0 ? ZOR_OBJECT_NOT_EXIST : 0);
    return answer == 0;
}

ZorObjectRef* ZorObjectRef_narrow(long* code, ZorObjectRef* reference, const char* id)
{
    if (!reference) {
        set(code, ZOR_BAD_PARAM);
        return nullptr;
    }
    int answer = servant_is_a(reference->key, id);
    set(code, answer < 0 ? ZOR_OBJECT_NOT_EXIST : 0);
    return answer == 0 ? make_reference(reference->key) : nullptr;
}

// ---- request streams

ZorStream* new_ZorStream(long* code, ZorObjectRef* target, long oneway, const char* operation)
{
    if (!target || !operation) {
        set(code, ZOR_BAD_PARAM);
        return nullptr;
    }
    Stream* s = new_stream(kClient, &kResultStreamOps);
    s->target = target->key;
    s->operation = operation;
    s->oneway = oneway != 0;
    set(code, 0);
    return s;
}

ZorStream* ZorStream_getReplyAsync(long* code, void*)
{
    set(code, ZOR_NO_IMPLEMENT);
    return nullptr;
}

// ---- test entries

void ZorTest_Activate(const char* key, const char* ids, ZorTestHandler handler, void* context)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Servant& servant = g_servants[key ? key : ""];
    servant.ids = split_ids(ids);
    servant.handler = handler;
    servant.context = context;
}

void ZorTest_Deactivate(const char* key)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_servants.erase(key ? key : "");
}

void ZorTest_Reset(void)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_servants.clear();
    g_log.clear();
    g_orb_arguments.clear();
    g_last_request.clear();
    g_last_oneway = 0;
    g_orb_failure = 0;
    g_fail_allocation = 0;
}

ZorStream* ZorTest_NewLoopbackStream(long carries_results)
{
    return new_stream(kLoopback, carries_results ? &kResultStreamOps : &kPlainStreamOps);
}

unsigned long ZorTest_Dump(ZorStream* stream, long which, char* buffer, unsigned long size)
{
    if (!stream)
        return copy_out("", buffer, size);
    Stream* s = as_stream(stream);
    const std::vector<Item>& items = which == 0 ? s->out : s->input();
    std::string text;
    for (const Item& item : items)
        text += (text.empty() ? "" : "; ") + item_text(item);
    return copy_out(text, buffer, size);
}

unsigned long ZorTest_Log(char* buffer, unsigned long size)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return copy_out(g_log, buffer, size);
}

unsigned long ZorTest_OrbArguments(char* buffer, unsigned long size)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return copy_out(g_orb_arguments, buffer, size);
}

void ZorTest_SetOrbFailure(long code)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_orb_failure = code;
}

void ZorTest_FailAllocation(long n)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_fail_allocation = n;
}

long ZorTest_Live(long what)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return what >= 0 && what < 3 ? g_live[what] : -1;
}

unsigned long ZorTest_LastRequest(char* buffer, unsigned long size, long* oneway)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (oneway)
        *oneway = g_last_oneway;
    return copy_out(g_last_request, buffer, size);
}

}  // extern "C"
