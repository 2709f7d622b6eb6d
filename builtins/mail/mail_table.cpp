// The mail library's one binding (the system folder's "MAPI32.DLL" by full path, or the stand-in a
// test names), a session's mail table from the first log-on to the run's end, and the entries
// other code tests for mail and sends a file with.
// Relies on the window layer's record and the foundation's lists.
#include "builtins/mail/mail_builtins.h"

#include <cstring>

namespace qw::mail {

namespace {

constexpr char kLibraryName[] = "MAPI32.DLL";
constexpr char kSendDocuments[] = "MAPISendDocuments";

std::string g_override;

}  // namespace

std::string mail_library_path()
{
    if (!g_override.empty())
        return g_override;
    char folder[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(folder) + "\\" + kLibraryName;
}

std::string set_mail_library_path(const std::string& path)
{
    std::string previous = g_override;
    g_override = path;
    return previous;
}

namespace {

HMODULE load_library()
{
    const std::string path = mail_library_path();
    return path.empty() ? nullptr : LoadLibraryA(path.c_str());
}

}  // namespace

}  // namespace qw::mail

using namespace qw::mail;

QW_EXTERN_C long QWAPI FN_MailLoad(obthis* s)
{
    FN_RUNTIME_REC* rec = qw::windows::record_of(s);
    if (!rec)
        return 0;
    if (rec->mail_session)
        return 1;
    HMODULE library = load_library();
    if (!library)
        return 0;
    auto* table = static_cast<FN_MAIL_TABLE*>(qwstg_alc(rec->storage, sizeof(FN_MAIL_TABLE), nullptr));
    shlist* sessions = table ? shlist_new(rec->storage, nullptr) : nullptr;
    if (!sessions) {
        if (table)
            qwstg_fee(rec->storage, table);
        FreeLibrary(library);
        return 0;
    }
    memset(table, 0, sizeof *table);
    table->library = library;
    table->sessions = sessions;
#define FN_MAIL_BIND(member, name, ...) \
    table->member = reinterpret_cast<FN_MAIL_TABLE::member##_entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    FN_MAIL_ENTRIES(FN_MAIL_BIND)
#undef FN_MAIL_BIND
    rec->mail_session = table;
    return 1;
}

QW_EXTERN_C void QWAPI FN_MailTerminate(FN_RUNTIME_REC* rec)
{
    if (!rec || !rec->mail_session)
        return;
    auto* table = static_cast<FN_MAIL_TABLE*>(rec->mail_session);
    for (void* handle = shlist_get_first(table->sessions); handle; handle = shlist_get_curr(table->sessions)) {
        if (table->logoff)
            table->logoff(reinterpret_cast<ULONG_PTR>(handle), 0, 0, 0);
        shlist_remove(table->sessions);
    }
    shlist_delete(table->sessions);
    FreeLibrary(table->library);
    qwstg_fee(rec->storage, table);
    rec->mail_session = nullptr;
}

QW_EXTERN_C long QWAPI FN_MailIsAvailable(void)
{
    const std::string path = mail_library_path();
    if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        return 0;
    const bool found = GetProcAddress(library, kSendDocuments) != nullptr;
    FreeLibrary(library);
    return found ? 1 : 0;
}

QW_EXTERN_C long QWAPI FN_MailWithAttachment(obthis* s, HWND parent, const char* path)
{
    if (!qw::windows::record_of(s) || !path)
        return 0;
    HMODULE library = load_library();
    if (!library)
        return 0;
    using SendDocuments = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG);
    auto send = reinterpret_cast<SendDocuments>(reinterpret_cast<void*>(GetProcAddress(library, kSendDocuments)));
    if (send) {
        // the name after the last backslash, a backslash that is no trail byte of a double-byte
        // character
        const char* name_start = path;
        for (const char* p = path; *p; ++p) {
            if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1])
                ++p;
            else if (*p == '\\')
                name_start = p + 1;
        }
        std::string paths = path, name = name_start;
        char delimiter[] = ";";
        send(reinterpret_cast<ULONG_PTR>(parent), delimiter, paths.data(), name.data(), 0);
    }
    FreeLibrary(library);
    return 1;
}
