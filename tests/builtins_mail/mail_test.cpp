// The mail session object's methods against the Simple MAPI stand-in: what each passes (the
// stand-in's log of calls with their flags and texts), the return codes each maps, the session's
// mail table from the first log-on to the run's end, the message structures both ways, the
// buffers given back, and the entries for other code.
#include <gtest/gtest.h>

#include <windows.h>
#include <mapi.h>

#include <memory>
#include <sstream>

#include "builtins/mail/mail_builtins.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/test_instance.h"

namespace qwt {
namespace {

constexpr unsigned short kRecipientClass = 0x8101;  // the items of a message's recipient array

// The stand-in's own entries.
struct Standin {
    HMODULE module = nullptr;
    void(WINAPI* reset)() = nullptr;
    void(WINAPI* clear_log)() = nullptr;
    void(WINAPI* add)(const char*, const char*, ULONG, char*) = nullptr;
    void(WINAPI* set_result)(const char*, ULONG) = nullptr;
    ULONG(WINAPI* log)(char*, ULONG) = nullptr;
    ULONG(WINAPI* outstanding)() = nullptr;
    LONG(WINAPI* is_unread)(const char*) = nullptr;

    template <typename F>
    void bind(F& f, const char* name)
    {
        f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    std::vector<std::string> lines() const
    {
        std::string text(log(nullptr, 0), '\0');
        log(text.data(), static_cast<ULONG>(text.size()));
        std::vector<std::string> out;
        std::istringstream in(text.c_str());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

std::string full_path(const char* relative)
{
    char path[MAX_PATH];
    GetFullPathNameA(relative, MAX_PATH, path, nullptr);
    return path;
}

std::vector<std::unique_ptr<TestInstance>> g_made;  // the recipients the arrays' items were given

OB_RTINST* make_recipient(obthis*, OB_GROUP*, unsigned short)
{
    g_made.push_back(std::make_unique<TestInstance>(nullptr, 4));
    return g_made.back().get();
}

struct Variable {
    OT_DATA_NODE node;
    OT_REFPAK* pack;
};

class Mail : public BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr);
        path_ = full_path("..\\standins\\mail\\mapi32.dll");
        standin_.module = LoadLibraryA(path_.c_str());
        ASSERT_NE(standin_.module, nullptr) << path_;
        standin_.bind(standin_.reset, "QwMailReset");
        standin_.bind(standin_.clear_log, "QwMailClearLog");
        standin_.bind(standin_.add, "QwMailAddMessage");
        standin_.bind(standin_.set_result, "QwMailSetResult");
        standin_.bind(standin_.log, "QwMailLog");
        standin_.bind(standin_.outstanding, "QwMailOutstanding");
        standin_.bind(standin_.is_unread, "QwMailIsUnread");
        ASSERT_NE(standin_.is_unread, nullptr) << "the stand-in, not the system's mapi32";
        standin_.reset();
        previous_path_ = qw::mail::set_mail_library_path(path_);
        RT_HOOKS rows = rt_hooks();
        rows.create_local_object = make_recipient;
        saved_rows_ = rt_exchange_hooks(rows);

        session_object_.fields[1] = long_(0);
        session_object_.fields[2] = strings();
    }
    void TearDown() override
    {
        FN_AppCleanup(s());
        rt_exchange_hooks(saved_rows_);
        qw::mail::set_mail_library_path(previous_path_);
        FN_Uninit(s());
        if (standin_.module)
            FreeLibrary(standin_.module);
    }

    OT_DATA_NODE strings() const
    {
        OB_NARRAY* a = qw::builtins::new_string_array(s(), nullptr, 0);
        return {reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY),
                OT_TYPE_STRING};
    }
    OT_DATA_NODE text_node(const char* text) const { return text ? string_(text) : null_of(OT_TYPE_STRING); }
    // A mailmessage: texts empty, the recipients array of structures (items made by the factory).
    std::unique_ptr<TestInstance> message() const
    {
        auto m = std::make_unique<TestInstance>(nullptr, 10);
        for (unsigned long f = 0; f <= 2; ++f)
            m->fields[f] = int_(0);
        for (unsigned long f = 3; f <= 7; ++f)
            m->fields[f] = string_("");
        for (unsigned long f : {8ul, 9ul}) {
            const unsigned long handle = static_cast<unsigned long>(kRecipientClass) << 16 | OB_NO_GROUP;
            OB_NARRAY* a = ot_array_create_unbounded(s(), handle, OT_FLAGS_APART | OT_FLAG_AUTOINST);
            m->fields[f] = {reinterpret_cast<unsigned long>(a),
                            static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY), kRecipientClass};
        }
        return m;
    }
    // Adds a recipient structure to a message's field 8.
    TestInstance* add_recipient(TestInstance& m, const char* name, long type)
    {
        OB_NARRAY* a = static_cast<OB_NARRAY*>(ot_node_ptr(&m.fields[8]));
        OT_DATA_NODE* item = ot_array_index(s(), a, ot_array_num_items(s(), a));
        auto* r = static_cast<TestInstance*>(ot_node_ptr(item));
        r->fields[0] = null_of(OT_TYPE_BLOB);
        r->fields[1] = int_(type);
        r->fields[2] = string_(name);
        r->fields[3] = string_(std::string("SMTP:") + name);
        return r;
    }
    static std::string field_text(OB_RTINST* o, unsigned long f)
    {
        const char* t = static_cast<const char*>(ot_node_ptr(&static_cast<TestInstance*>(o)->fields[f]));
        return t ? t : "";
    }
    std::vector<std::string> ids()
    {
        std::vector<std::string> out;
        unsigned long count = 0;
        OB_NARRAY* a = ob_get_array_field(s(), &session_object_, 2, &count);
        for (unsigned long i = 0; i < count; ++i)
            out.emplace_back(static_cast<const char*>(ot_node_ptr(ot_array_index(s(), a, i))));
        return out;
    }
    short on_session(Builtin b, std::vector<OT_DATA_NODE> args = {})
    {
        return as_int(call_builtin(s(), b, std::move(args), &session_object_));
    }
    void logon() { ASSERT_EQ(on_session(fnmailLogon, {}), 0); }
    OT_DATA_NODE obj(OB_RTINST* o) const { return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, kRecipientClass}; }
    std::unique_ptr<Variable> ref_to(OT_DATA_NODE node)
    {
        auto v = std::make_unique<Variable>();
        v->node = node;
        v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
        return v;
    }
    static OT_DATA_NODE by_ref(const Variable& v)
    {
        return {reinterpret_cast<unsigned long>(v.pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                v.node.type};
    }

    Standin standin_;
    std::string path_, previous_path_;
    RT_HOOKS saved_rows_ = {};
    TestInstance session_object_{nullptr, 3};
};

TEST_F(Mail, NothingIsCalledBeforeTheFirstLogon)
{
    for (Builtin b : {fnmailSend, fnmailLogoff, fnmailGetMessages, fnmailAddress})
        EXPECT_EQ(on_session(b), 1);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{}) << "the library is not even loaded";
    EXPECT_EQ(qw::windows::record_of(s())->mail_session, nullptr);
    EXPECT_EQ(as_long(call_builtin(s(), fnmailHandle, {}, &session_object_)), 0);
}

TEST_F(Mail, LogonOptionsChooseTheFlagsAndEveryHandleIsLoggedOffAtTheEnd)
{
    const struct {
        std::vector<OT_DATA_NODE> args;
        const char* logged;
    } cases[] = {
        {{}, "Logon 0x1 | parent 0x0 reserved 0x0"},
        {{int_(0)}, "Logon 0x1001 | parent 0x0 reserved 0x0"},
        {{int_(1)}, "Logon 0x3 | parent 0x0 reserved 0x0"},
        {{int_(2)}, "Logon 0x1003 | parent 0x0 reserved 0x0"},
        {{int_(7)}, "Logon 0x1 | parent 0x0 reserved 0x0"},
        {{string_("work"), string_("secret")}, "Logon 0x1 work|secret parent 0x0 reserved 0x0"},
        {{string_("work"), string_("secret"), int_(1)}, "Logon 0x3 work|secret parent 0x0 reserved 0x0"},
    };
    long handle = 0;
    for (const auto& c : cases) {
        standin_.clear_log();
        EXPECT_EQ(on_session(fnmailLogon, c.args), 0);
        EXPECT_EQ(standin_.lines(), std::vector<std::string>{c.logged});
        // each log-on overwrites field 1; every handle stays listed
        EXPECT_EQ(as_long(call_builtin(s(), fnmailHandle, {}, &session_object_)), ++handle);
    }
    const OT_RETURN_VAL null = call_builtin(s(), fnmailLogon, {null_of(OT_TYPE_INT)}, &session_object_);
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_int(null), 1);
    standin_.clear_log();
    FN_AppCleanup(s());
    std::vector<std::string> logged_off;
    for (long h = 1; h <= handle; ++h)
        logged_off.push_back("Logoff " + std::to_string(h));
    EXPECT_EQ(standin_.lines(), logged_off);
    EXPECT_EQ(qw::windows::record_of(s())->mail_session, nullptr);
    EXPECT_EQ(as_long(call_builtin(s(), fnmailHandle, {}, &session_object_)), handle) << "the object keeps its handle";
    standin_.reset();

    logon();
    EXPECT_EQ(on_session(fnmailLogoff), 0);
    EXPECT_EQ(as_long(call_builtin(s(), fnmailHandle, {}, &session_object_)), 0);
    standin_.reset();
    FN_AppCleanup(s());
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{}) << "a logged-off handle is no longer listed";
}

TEST_F(Mail, GetMessagesListsTheIdentifiersInTheOrderFound)
{
    logon();
    EXPECT_EQ(on_session(fnmailGetMessages), 17) << "nothing at all";
    EXPECT_EQ(ids(), std::vector<std::string>{});
    char id[16];
    standin_.add("one", "Ann", MAPI_UNREAD, id);
    standin_.add("two", "Bob", 0, id);
    standin_.add("three", "Cid", MAPI_UNREAD, id);
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailGetMessages), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"msg1", "msg2", "msg3"}));
    EXPECT_EQ(standin_.lines(), (std::vector<std::string>{"FindNext 1 0x0 (null) (null)", "FindNext 1 0x0 (null) msg1",
                                                          "FindNext 1 0x0 (null) msg2", "FindNext 1 0x0 (null) msg3"}))
        << "each search seeded with the identifier found before";
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailGetMessages, {string_("IPM"), bool_(true)}), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"msg1", "msg3"}));
    EXPECT_EQ(standin_.lines().front(), "FindNext 1 0x20 IPM (null)");
    EXPECT_EQ(on_session(fnmailGetMessages, {bool_(true)}), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"msg1", "msg3"}));

    // a failure part way keeps what was found
    standin_.set_result("FindNext", MAPI_E_INSUFFICIENT_MEMORY);
    EXPECT_EQ(on_session(fnmailGetMessages), 5);
    EXPECT_EQ(ids(), std::vector<std::string>{});
}

TEST_F(Mail, SendBuildsTheMessageAndAsksForTheDialogWithoutAFirstName)
{
    logon();
    auto m = message();
    m->fields[0] = bool_(true);
    m->fields[3] = string_("Hello");
    m->fields[4] = string_("Body");
    add_recipient(*m, "", 0);
    add_recipient(*m, "Bea", 3);
    add_recipient(*m, "Cal", 9);
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailSend, {obj(m.get())}), 0);
    EXPECT_EQ(standin_.lines(),
              std::vector<std::string>{"SendMail 1 0x8 Hello [Body] type (null) flags 0x2 to 1:<SMTP:> "
                                       "to 3:Bea<SMTP:Bea> to 1:Cal<SMTP:Cal>"})
        << "MAPI_DIALOG, the receipt flag, types to, blind copy and (another value) to";

    auto named = message();
    add_recipient(*named, "Dee", 1);
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailSend, {obj(named.get())}), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"SendMail 1 0x0  [] type (null) flags 0x0 to 2:Dee<SMTP:Dee>"});
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailSend, {obj(message().get())}), 0);
    EXPECT_EQ(standin_.lines().front().substr(0, 14), "SendMail 1 0x8") << "no recipient: the dialog";
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailSend), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"SendDocuments || parent 0"});
}

TEST_F(Mail, ReadMessageFillsTheStructureWithTheOriginatorFirst)
{
    logon();
    char id[16];
    standin_.add("Subject one", "Ann", MAPI_UNREAD | MAPI_RECEIPT_REQUESTED, id);
    auto m = message();
    auto var = ref_to(obj(m.get()));
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailReadMessage, {string_(id), by_ref(*var), int_(1), bool_(false)}), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"ReadMail 1 msg1 0xC0"}) << "envelope only, peek";
    EXPECT_EQ(standin_.is_unread(id), 1) << "not marked as read";
    EXPECT_EQ(standin_.outstanding(), 0u) << "the record given back";
    EXPECT_EQ(field_text(m.get(), 3), "Subject one");
    EXPECT_EQ(field_text(m.get(), 4), "") << "a null note reads as empty";
    EXPECT_EQ(field_text(m.get(), 6), "2026/12/28 10:00");
    EXPECT_EQ(static_cast<short>(m->fields[0].data), 2) << "receipt requested, as its bit";
    EXPECT_EQ(static_cast<short>(m->fields[1].data), 0);
    EXPECT_EQ(static_cast<short>(m->fields[2].data), 1) << "unread, as its bit";
    unsigned long count = 0;
    OB_NARRAY* people = ob_get_array_field(s(), m.get(), 8, &count);
    ASSERT_EQ(count, 2u);
    OB_RTINST* originator = static_cast<OB_RTINST*>(ot_node_ptr(ot_array_index(s(), people, 0)));
    OB_RTINST* reader = static_cast<OB_RTINST*>(ot_node_ptr(ot_array_index(s(), people, 1)));
    EXPECT_EQ(field_text(originator, 2), "Ann");
    EXPECT_EQ(static_cast<short>(static_cast<TestInstance*>(originator)->fields[1].data), 2) << "the originator";
    EXPECT_EQ(field_text(reader, 2), "Reader");
    EXPECT_EQ(static_cast<short>(static_cast<TestInstance*>(reader)->fields[1].data), 0) << "to";

    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailReadMessage, {string_(id), by_ref(*var), int_(3), bool_(true)}), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"ReadMail 1 msg1 0x200"});
    EXPECT_EQ(standin_.is_unread(id), 0);
    EXPECT_EQ(field_text(m.get(), 4), "note of Subject one");
    EXPECT_EQ(standin_.outstanding(), 0u);
}

TEST_F(Mail, AddressResolveAndDetailsPassTheirFlagsAndGiveTheBuffersBack)
{
    logon();
    auto m = message();
    add_recipient(*m, "Ann", 0);
    auto var = ref_to(obj(m.get()));
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailAddress, {by_ref(*var)}), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"Address 1 edit 2 (null) (null) 0x0 recipients 1 Ann"});
    unsigned long count = 0;
    OB_NARRAY* people = ob_get_array_field(s(), m.get(), 8, &count);
    ASSERT_EQ(count, 2u) << "the address book's answer";
    EXPECT_EQ(field_text(static_cast<OB_RTINST*>(ot_node_ptr(ot_array_index(s(), people, 1))), 2), "Added");
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailAddress), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"Address 1 edit 0 (null) (null) 0x0 recipients 0"});
    EXPECT_EQ(standin_.outstanding(), 0u);

    TestInstance* ann = static_cast<TestInstance*>(ot_node_ptr(ot_array_index(s(), people, 0)));
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailRecipientDetails, {obj(ann)}), 0);
    EXPECT_EQ(on_session(fnmailRecipientDetails, {obj(ann), bool_(true)}), 0);
    EXPECT_EQ(standin_.lines(), (std::vector<std::string>{"Details 1 0x400 Ann", "Details 1 0x0 Ann"}));

    auto name = ref_to(string_("ann"));
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailResolveRecipient, {by_ref(*name)}), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(ot_node_ptr(&name->node))), "Resolved ann");
    auto person = ref_to(obj(ann));
    EXPECT_EQ(on_session(fnmailResolveRecipient, {by_ref(*person), bool_(true)}), 0);
    EXPECT_EQ(field_text(ann, 2), "Resolved Ann");
    EXPECT_EQ(field_text(ann, 3), "SMTP:resolved@example.org");
    EXPECT_EQ(standin_.lines(), (std::vector<std::string>{"ResolveName 1 0x408 ann", "ResolveName 1 0x8 Ann"}));
    EXPECT_EQ(standin_.outstanding(), 0u);
}

TEST_F(Mail, EachMethodMapsOnlyTheResultsOfItsRow)
{
    logon();
    char id[16];
    standin_.add("one", "Ann", 0, id);
    auto m = message();
    add_recipient(*m, "Ann", 0);
    auto var = ref_to(obj(m.get()));
    auto name = ref_to(string_("ann"));
    TestInstance* ann = static_cast<TestInstance*>(
        ot_node_ptr(ot_array_index(s(), static_cast<OB_NARRAY*>(ot_node_ptr(&m->fields[8])), 0)));
    const struct {
        const char* entry;
        Builtin builtin;
        std::vector<OT_DATA_NODE> args;
        ULONG result;
        short code;
    } cases[] = {
        {"Logon", fnmailLogon, {}, MAPI_E_LOGIN_FAILURE, 3},
        {"Logon", fnmailLogon, {}, MAPI_E_TOO_MANY_SESSIONS, 7},
        {"Logon", fnmailLogon, {}, MAPI_E_DISK_FULL, 1},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_USER_ABORT, 2},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_E_TOO_MANY_FILES, 8},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_E_TOO_MANY_RECIPIENTS, 9},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_E_ATTACHMENT_NOT_FOUND, 10},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_E_UNKNOWN_RECIPIENT, 13},
        {"SendMail", fnmailSend, {obj(m.get())}, MAPI_E_ATTACHMENT_WRITE_FAILURE, 1},
        {"ReadMail", fnmailReadMessage, {string_(id), by_ref(*var), int_(0), bool_(true)}, MAPI_E_ATTACHMENT_WRITE_FAILURE, 12},
        {"ReadMail", fnmailReadMessage, {string_(id), by_ref(*var), int_(0), bool_(true)}, MAPI_E_DISK_FULL, 4},
        {"ReadMail", fnmailReadMessage, {string_(id), by_ref(*var), int_(0), bool_(true)}, MAPI_USER_ABORT, 1},
        {"FindNext", fnmailGetMessages, {}, MAPI_USER_ABORT, 2},
        {"FindNext", fnmailGetMessages, {}, MAPI_E_FAILURE, 1},
        {"SaveMail", fnmailSaveMessage, {string_(id), obj(m.get())}, MAPI_E_INSUFFICIENT_MEMORY, 5},
        {"SaveMail", fnmailSaveMessage, {string_(id), obj(m.get())}, MAPI_E_UNKNOWN_RECIPIENT, 1},
        {"DeleteMail", fnmailDeleteMessage, {string_(id)}, MAPI_USER_ABORT, 2},
        {"Address", fnmailAddress, {}, MAPI_E_INSUFFICIENT_MEMORY, 5},
        {"Details", fnmailRecipientDetails, {obj(ann)}, MAPI_E_UNKNOWN_RECIPIENT, 13},
        {"ResolveName", fnmailResolveRecipient, {by_ref(*name)}, MAPI_E_UNKNOWN_RECIPIENT, 1},
        {"Logoff", fnmailLogoff, {}, MAPI_E_INSUFFICIENT_MEMORY, 5},
        {"Logoff", fnmailLogoff, {}, MAPI_USER_ABORT, 1},
    };
    for (const auto& c : cases) {
        standin_.set_result(c.entry, c.result);
        EXPECT_EQ(on_session(c.builtin, c.args), c.code) << c.entry << " " << c.result;
        EXPECT_EQ(standin_.outstanding(), 0u) << c.entry;
    }
    EXPECT_EQ(on_session(fnmailDeleteMessage, {string_(id)}), 0);
    EXPECT_EQ(on_session(fnmailDeleteMessage, {string_(id)}), 1) << "gone: MAPI_E_INVALID_MESSAGE";
}

TEST_F(Mail, ALongIdentifierIsRefusedBeforeAnythingIsCalled)
{
    logon();
    auto m = message();
    standin_.clear_log();
    EXPECT_EQ(on_session(fnmailSaveMessage, {string_(std::string(65, 'i')), obj(m.get())}), 1);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{});
    EXPECT_EQ(on_session(fnmailSaveMessage, {string_(std::string(64, 'i')), obj(m.get())}), 0);
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{"SaveMail 1 0x0 " + std::string(64, 'i') + " "});
    EXPECT_EQ(on_session(fnmailSaveMessage, {null_of(OT_TYPE_STRING), obj(m.get())}), 1);
    EXPECT_TRUE(is_null(call_builtin(s(), fnmailSaveMessage, {null_of(OT_TYPE_STRING), obj(m.get())}, &session_object_)));
}

TEST_F(Mail, AvailabilityAndTheAttachmentEntry)
{
    EXPECT_EQ(FN_MailIsAvailable(), 1);
    qw::mail::set_mail_library_path(full_path("no_such_folder\\mapi32.dll"));
    EXPECT_EQ(FN_MailIsAvailable(), 0);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    qw::mail::set_mail_library_path(std::string(system) + "\\version.dll");
    EXPECT_EQ(FN_MailIsAvailable(), 0) << "a library without MAPISendDocuments";
    qw::mail::set_mail_library_path("");
    EXPECT_EQ(qw::mail::mail_library_path(), std::string(system) + "\\MAPI32.DLL") << "never by bare name";
    qw::mail::set_mail_library_path(path_);

    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(FN_MailWithAttachment(s(), parent, "C:\\reports\\march.txt"), 0);
    EXPECT_NE(FN_MailWithAttachment(s(), nullptr, "plain.txt"), 0);
    EXPECT_EQ(standin_.lines(), (std::vector<std::string>{"SendDocuments ;|C:\\reports\\march.txt|march.txt parent set",
                                                          "SendDocuments ;|plain.txt|plain.txt parent 0"}));
    DestroyWindow(parent);
    TestSession other;
    standin_.clear_log();
    EXPECT_EQ(FN_MailWithAttachment(other.get(), nullptr, "C:\\a.txt"), 0) << "no window-layer record";
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{});
}

TEST_F(Mail, ASecuredSessionRefusesEveryMethod)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"mailLogon", fnmailLogon},
        {"mailLogoff", fnmailLogoff},
        {"mailHandle", fnmailHandle},
        {"mailSend", fnmailSend},
        {"mailGetMessage", fnmailGetMessages},
        {"mailReadMessage", fnmailReadMessage},
        {"mailSaveMessage", fnmailSaveMessage},
        {"mailDeleteMessage", fnmailDeleteMessage},
        {"mailAddress", fnmailAddress},
        {"mailRecipientDetails", fnmailRecipientDetails},
        {"mailResolveRecipient", fnmailResolveRecipient},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        long answer = -7;
        const OT_RETURN_VAL r = call_builtin(s(), c.builtin, {}, &session_object_, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name;
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot"), 0u) << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    s()->security = 0;
    EXPECT_EQ(standin_.lines(), std::vector<std::string>{});
}

TEST_F(Mail, ANullObjectAnswersANullFailure)
{
    const OT_RETURN_VAL r = call_builtin(s(), fnmailLogon, {}, nullptr);
    EXPECT_TRUE(is_null(r));
    EXPECT_EQ(as_int(r), 1);
    const OT_RETURN_VAL h = call_builtin(s(), fnmailHandle, {}, nullptr);
    EXPECT_TRUE(is_null(h));
    EXPECT_EQ(as_long(h), 0);
}

}  // namespace
}  // namespace qwt
