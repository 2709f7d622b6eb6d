// The built-ins of the Inet service class: GET and POST of a URL through the system's Internet
// library (bound by name, so a machine without it only fails the call), the reply handed to the
// result object's InternetData routine as a blob, and opening a URL in the default browser. A host
// interface in the object's field 3 takes each call over.
// Relies on the interpreter's argument readers and routine execution.
#include "sessions/services/context_services.h"

#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/services.h"
#include "interpreter/interpreter.h"
#include "sessions/services/service_calls.h"

namespace qw::services {
namespace {

constexpr const char* kLibrary = "WININET.DLL";
constexpr const char* kAgent = "Quillenworks";
constexpr const char* kInternetData = "internetdata";  // the result object's routine, as names are kept
constexpr DWORD kUrlSize = 8192;               // the canonical URL's buffer
constexpr DWORD kBrowserMode = 0x10000000;     // ICU_BROWSER_MODE
constexpr DWORD kReload = 0x80000000;          // INTERNET_FLAG_RELOAD
constexpr DWORD kEscape = 0x80000000;          // ICU_ESCAPE
constexpr DWORD kReplyStep = 8192;             // the reply buffer grows by this
constexpr DWORD kReadSize = 64;                // one read at most

enum : long { kOk = 1, kFailed = -1, kBadUrl = -2, kNoSession = -4, kNotHttp = -5, kNoRequest = -6 };

using CanonicalizeFn = BOOL(WINAPI*)(LPCSTR, LPSTR, LPDWORD, DWORD);
using CrackFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA);
using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using OpenUrlFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using ReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseFn = BOOL(WINAPI*)(HINTERNET);

template <typename Fn>
Fn bind(obthis* s, const char* entry)
{
    return reinterpret_cast<Fn>(ot_get_dll_funcptr_by_name(s, kLibrary, entry));
}

// A reply read whole: the bytes with a zero behind them, or nothing when a read failed.
class Reply {
public:
    ~Reply() { free(bytes_); }
    // Reads until a read answers 0 bytes; false (and no bytes) when a read fails.
    bool read(obthis* s, HINTERNET handle)
    {
        auto read_file = bind<ReadFileFn>(s, "InternetReadFile");
        if (!read_file || !grow())
            return false;
        for (;;) {
            if (size_ - used_ < kReadSize && !grow())
                return fail();
            DWORD got = 0;
            if (!read_file(handle, bytes_ + used_, kReadSize, &got))
                return fail();
            if (got == 0)
                break;
            used_ += got;
        }
        bytes_[used_] = 0;
        return true;
    }
    const char* bytes() const { return bytes_; }
    DWORD count() const { return used_; }

private:
    bool grow()
    {
        auto* bigger = static_cast<char*>(realloc(bytes_, size_ + kReplyStep));
        if (!bigger)
            return false;
        bytes_ = bigger;
        size_ += kReplyStep;
        return true;
    }
    bool fail()
    {
        used_ = 0;
        return false;
    }
    char* bytes_ = nullptr;
    DWORD size_ = 0;
    DWORD used_ = 0;
};

// The reply's bytes to the result object's InternetData: kOk when the routine ran.
long deliver(obthis* s, OB_RTINST* result, const Reply& reply)
{
    if (reply.count() == 0)
        return kFailed;
    OT_DATA_NODE blob = {};
    ob_inet_binary_arg(s, &blob, reply.bytes(), 0, reply.count());
    if (!blob.data)
        return kFailed;
    const long ran = rtRoutineExecByName(s, kInternetData, 0, result, RT_BY_INSTANCE, 0, &blob, 1, 0, 1);
    qwstg_fee(s->storage, ot_node_ptr(&blob));
    if (ran != RT_RAN)
        return kFailed;
    rtReturnValGet(s);
    return kOk;
}

bool canonical(obthis* s, const std::string& url, char* out)
{
    auto canonicalize = bind<CanonicalizeFn>(s, "InternetCanonicalizeUrlA");
    DWORD size = kUrlSize;
    return canonicalize(url.c_str(), out, &size, kBrowserMode) != FALSE;
}

long get_url(obthis* s, const std::string& url, OB_RTINST* result)
{
    if (!bind<CanonicalizeFn>(s, "InternetCanonicalizeUrlA"))
        return kFailed;
    auto open = bind<OpenFn>(s, "InternetOpenA");
    auto open_url = bind<OpenUrlFn>(s, "InternetOpenUrlA");
    auto close = bind<CloseFn>(s, "InternetCloseHandle");
    if (!open || !open_url || !close)
        return kFailed;
    char canonical_url[kUrlSize];
    if (!canonical(s, url, canonical_url))
        return kBadUrl;
    HINTERNET session = open(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return kNoSession;
    Reply reply;
    if (HINTERNET request = open_url(session, canonical_url, nullptr, 0, kReload, 0)) {
        reply.read(s, request);
        close(request);
    }
    close(session);
    return deliver(s, result, reply);
}

// The blob's bytes: a 32-bit count and the bytes behind it.
struct BlobBytes {
    const void* bytes = nullptr;
    DWORD count = 0;
};

long put_url(obthis* s, const std::string& url, BlobBytes data, const std::string& header, INTERNET_PORT port,
             OB_RTINST* result)
{
    if (!bind<CanonicalizeFn>(s, "InternetCanonicalizeUrlA"))
        return kFailed;
    auto crack = bind<CrackFn>(s, "InternetCrackUrlA");
    auto open = bind<OpenFn>(s, "InternetOpenA");
    auto connect = bind<ConnectFn>(s, "InternetConnectA");
    auto open_request = bind<OpenRequestFn>(s, "HttpOpenRequestA");
    auto send = bind<SendRequestFn>(s, "HttpSendRequestA");
    auto close = bind<CloseFn>(s, "InternetCloseHandle");
    if (!crack || !open || !connect || !open_request || !send || !close)
        return kFailed;
    char canonical_url[kUrlSize];
    if (!canonical(s, url, canonical_url))
        return kBadUrl;
    // The parts of the canonical URL, each in a buffer of its length + 1.
    const DWORD part = static_cast<DWORD>(strlen(canonical_url)) + 1;
    std::string scheme(part, '\0'), host(part, '\0'), user(part, '\0'), password(part, '\0'), path(part, '\0'),
        extra(part, '\0');
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszScheme = scheme.data();
    parts.dwSchemeLength = part;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = part;
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = part;
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = part;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = part;
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = part;
    if (!crack(canonical_url, 0, kEscape, &parts))
        return kBadUrl;
    if (_stricmp(scheme.c_str(), "HTTP") != 0)
        return kNotHttp;
    HINTERNET session = open(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return kNoSession;
    long answer = kNoRequest;
    Reply reply;
    bool read = false;
    HINTERNET connection =
        connect(session, host.c_str(), port, user.c_str(), password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
    if (connection) {
        const char* accepted[] = {"image/gif", "image/x-xbitmap", "image/jpeg", "image/pjpeg", "*/*", nullptr};
        if (HINTERNET request = open_request(connection, "POST", path.c_str(), "HTTP/1.0", nullptr, accepted, 0, 0)) {
            if (send(request, header.c_str(), static_cast<DWORD>(header.size()), const_cast<void*>(data.bytes),
                     data.count)) {
                reply.read(s, request);
                read = true;
            }
            close(request);
        }
        close(connection);
    }
    close(session);
    if (read)
        answer = deliver(s, result, reply);
    return answer;
}

BlobBytes blob_arg(obthis* s, bool* null)
{
    BlobBytes blob;
    OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
    const void* block = node && !ot_node_is_null(node) ? ot_get_valptr(s, node) : nullptr;
    *null = block == nullptr;
    if (block) {
        memcpy(&blob.count, block, sizeof blob.count);
        blob.bytes = static_cast<const char*>(block) + sizeof blob.count;
    }
    return blob;
}

}  // namespace
}  // namespace qw::services

using namespace qw::services;

extern "C" {

long QWAPI ob_inet_binary_arg(obthis* s, OT_DATA_NODE* out, const void* bytes, unsigned long, unsigned long length)
{
    if (!out)
        return 0;
    *out = {0, OT_FLAGS_NULL_APART, OT_TYPE_BLOB};
    auto* block = s ? static_cast<unsigned char*>(qwstg_alc(s->storage, sizeof(unsigned long) + length,
                                                            s->lvalue_pool))
                    : nullptr;
    if (!block)
        return 1;
    memcpy(block, &length, sizeof length);
    if (length && bytes)
        memcpy(block + sizeof length, bytes, length);
    *out = {reinterpret_cast<unsigned long>(block), OT_FLAGS_APART, OT_TYPE_BLOB};
    return 1;
}

long QWAPI ob_get_url(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    std::string url;
    const bool have_url = text_arg(s, &url);
    OB_RTINST* result = object_arg(s);
    if (!have_url || !result)
        return return_int(s, -1, true);
    if (auto* host = host_of<InternetHost>(s, current_object(s), OB_SERVICE_FIELD_INET_HOST))
        return return_int(s, host->GetURL(s, url.c_str(), result) == 0 ? kOk : kFailed, false);
    return return_int(s, get_url(s, url, result), false);
}

long QWAPI ob_put_url(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    std::string url, header;
    const bool have_url = text_arg(s, &url);
    bool blob_null = true;
    const BlobBytes data = blob_arg(s, &blob_null);
    const bool have_header = text_arg(s, &header);
    int port_null = 0;
    long port = 0;
    if (argc > 4)
        port = ot_get_longarg(s, &port_null);
    OB_RTINST* result = object_arg(s);
    if (!have_url || blob_null || !have_header || !result)
        return return_int(s, -1, true);
    if (auto* host = host_of<InternetHost>(s, current_object(s), OB_SERVICE_FIELD_INET_HOST)) {
        const long answer = host->PostURL(s, url.c_str(), data.bytes, data.count, header.c_str(), result);
        return return_int(s, answer == 0 ? kOk : kFailed, false);
    }
    return return_int(s, put_url(s, url, data, header, static_cast<INTERNET_PORT>(port_null ? 0 : port), result),
                      false);
}

long QWAPI ob_hlink_to_url(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    std::string url;
    if (!text_arg(s, &url))
        return return_int(s, -1, true);
    long answer;
    if (auto* host = host_of<InternetHost>(s, current_object(s), OB_SERVICE_FIELD_INET_HOST))
        answer = host->HyperlinkToURL(s, url.c_str());
    else
        answer = shRunDefltBrowser(url.c_str());
    return return_int(s, answer == 0 ? kOk : kFailed, false);
}

long QWAPI ob_destroy_inet(obthis* s, unsigned long)
{
    if (s)
        release_host(s, OB_SERVICE_FIELD_INET_HOST);
    return 1;
}

}  // extern "C"
