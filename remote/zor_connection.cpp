// The application-server connection driver: the native object of a script connection whose
// driver name is "Zorvan". It logs in to the server's session manager over the ORB client library
// (an ORB from the connection's "ORB" options, the manager's reference from the location,
// createSession), turns component names into references through the session's lookup and the
// component factory, resolves the homes of looked-up components by their repository ids, and
// wraps every reference in a proxy whose calls run through the driver's session link. Failed
// remote calls reach the script's Error event through ZorReportRemoteError.
#include "remote/zor_connection.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"

using qw::remote::ObjectHolder;
using qw::remote::orb_entries;
using qw::remote::OrbHolder;
namespace CORBA = qw::remote::CORBA;
namespace SM = qw::remote::SessionManager;

namespace {

// These failure codes have their high bit set and are therefore negative as a 32-bit long, which
// is what SetErrorV tests before it writes a trace line.
constexpr long kFailed = static_cast<long>(0x80004005);
constexpr long kNotImplemented = static_cast<long>(0x80004001);
constexpr long kNoInterface = static_cast<long>(0x80004002);
constexpr long kIgnored = DQW_S_IGNORED;
constexpr long kClassNotFound = static_cast<long>(0x80042064);
constexpr char kSource[] = "zorconn";
constexpr long kInstanceLine = 1369;
constexpr char kDriverName[] = "Zorvan";
/* The numbers the errors carry for their "(%X)". */
constexpr long kAtDisconnect = 1607, kAtCreate = 1652, kAtLookup = 1859;
constexpr long kCreateFailed = 1804, kHomeNotFound = 2007, kLookupFailed = 2022;
/* The connection's Error event, and the error-event owner's. */
constexpr unsigned short kConnectionErrorEvent = 52;
constexpr unsigned short kOwnerErrorEvent = 27;
enum { kActionIgnore = 1, kActionRetry = 2, kActionSubstitute = 3 };

char* heap_copy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(QwHeap_malloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

bool ends_with_nocase(const std::string& text, const char* tail)
{
    const size_t n = strlen(tail);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

/* Narrows reference to id: the new reference, or null; a code raises its exception. */
ZorObjectRef* narrow(ZorObjectRef* reference, const std::string& id)
{
    long code = 0;
    ZorObjectRef* narrowed = orb_entries()->ZorObjectRef_narrow(&code, reference, id.c_str());
    // A reference returned along with an error code is deleted first, because raise_code leaves by
    // exception. Null with code 0 is an ordinary answer: the object does not have that type, and
    // zor_resolve_home goes on to its next id, while a raised code ends its search.
    if (code != 0 && narrowed) {
        orb_entries()->delete_ZorObjectRef(narrowed);
        narrowed = nullptr;
    }
    CORBA::raise_code(code);
    return narrowed;
}

/* Session::lookup of the component: its reference (the caller's), or null. Raises. */
ZorObjectRef* lookup(ZorSessionLink* link, const std::string& component)
{
    SM::Session* session = link ? link->session() : nullptr;
    if (!session || !session->reference)
        return nullptr;
    // Take moves the reference out of the holder, so releasing the holder afterwards does not
    // delete what is returned.
    ObjectHolder* holder = session->lookup(component.c_str());
    ZorObjectRef* found = holder->Take();
    holder->Release();
    return found;
}

/* The component factory's create on a reference of it: the new component's reference, or null.
 * Raises. */
ZorObjectRef* create_through_factory(ZorObjectRef* home)
{
    ZorObjectRef* narrowed = narrow(home, SM::kFactoryId);
    if (!narrowed)
        return nullptr;
    SM::Factory* factory = SM::Factory::Make(narrowed);
    ZorObjectRef* made = nullptr;
    try {
        ObjectHolder* holder = factory->create();
        made = holder->Take();
        holder->Release();
    } catch (...) {
        factory->Destroy();
        throw;
    }
    factory->Destroy();
    return made;
}

}  // namespace

namespace qw::remote {

bool zor_normalise_location(const char* location, char* out, size_t size)
{
    const char* text = location ? location : "";
    const bool keep = strncmp(text, "IOR:", 4) == 0 || strstr(text, "//") != nullptr;
    const std::string normal = keep ? std::string(text) : std::string("iiop://") + text;
    if (normal.size() + 1 > size)
        return false;
    memcpy(out, normal.c_str(), normal.size() + 1);
    return true;
}

// With package "pkg", the name "Foo" gives "pkg/Foo" and "other/Foo" stays as it is. Without a
// name the class stands in: "FooHome" gives "pkg/Foo" for a look-up and "pkg/FooHome" for a
// creation. With neither name nor package the result is empty, which CreateInstance and Lookup
// report as a missing ApplicationName.
std::string zor_component_name(const char* name, const char* package, const char* class_name, bool for_lookup)
{
    const std::string pkg = package ? package : "";
    if (name) {
        if (strchr(name, '/') || pkg.empty())
            return name;
        return pkg + "/" + name;
    }
    if (pkg.empty())
        return {};
    std::string cls = class_name ? class_name : "";
    if (for_lookup && ends_with_nocase(cls, "home"))
        cls.resize(cls.size() - 4);
    return pkg + "/" + cls;
}

// The candidates are in the order in which zor_resolve_home tries them, and the first id that
// narrows wins, so changing the order can change the home a component gets.
std::vector<std::string> zor_home_ids(const char* component, const char* class_name)
{
    const std::string name = component ? component : "";
    std::vector<std::string> ids;
    std::string id;
    const size_t slashes = static_cast<size_t>(std::count(name.begin(), name.end(), '/'));
    if (slashes <= 1) {
        id = "IDL:" + name + "Home:1.0";
    } else {
        // With two or more slashes just the last two parts are kept: "a/b/Foo" has its last slash
        // at 3 and the one before at 1, so the id is "IDL:b/FooHome:1.0".
        const size_t last = name.rfind('/');
        const size_t before = name.rfind('/', last - 1);
        id = "IDL:" + name.substr(before + 1) + "Home:1.0";
    }
    ids.push_back(id);
    // The 12 characters cut are the ending "Bean" and the "Home:1.0" after it:
    // "IDL:pkg/FooBeanHome:1.0" becomes "IDL:pkg/FooHome:1.0".
    if (ends_with_nocase(name, "bean") && id.size() > 11) {
        id = id.substr(0, id.size() - 12) + "Home:1.0";
        ids.push_back(id);
    }
    // For an id with a slash, the last candidate joins the part up to the first slash with the
    // class name and makes the fourth character from the end a capital H: class "foohome" under
    // "IDL:pkg/" gives "IDL:pkg/fooHome:1.0".
    const size_t slash = id.find('/');
    std::string guess = slash == std::string::npos ? id : id.substr(0, slash + 1);
    guess += class_name ? class_name : "";
    if (guess.size() >= 4)
        guess[guess.size() - 4] = 'H';
    ids.push_back(guess + ":1.0");
    return ids;
}

std::string zor_home_interface_id(const char* home_interface)
{
    std::string id = home_interface ? home_interface : "";
    // "pkg.sub.FooHome" gives "IDL:pkg/sub/FooHome:1.0".
    std::replace(id.begin(), id.end(), '.', '/');
    return "IDL:" + id + ":1.0";
}

/* ZorResolveHome: the home reference of a looked-up component (a new reference), or
 * 0x80004005 and none. Any raised exception is a failure. */
long zor_resolve_home(const char* class_name, const char* component, ZorObjectRef* reference, bool duplicate,
                      const char* home_interface, ZorObjectRef** out)
{
    *out = nullptr;
    try {
        const char* cls = class_name ? class_name : "";
        ZorObjectRef* home = nullptr;
        // The three ways exclude one another: these two class names ask for the component factory
        // itself; otherwise a given home interface is the one id tried; ids guessed from the
        // component name are used when there is none.
        if (_stricmp(cls, "factory") == 0 || _stricmp(cls, "sessionmanager_factory") == 0) {
            home = narrow(reference, SM::kFactoryId);
            // duplicate swaps the narrowed reference for a copy of it. The narrowed one is deleted
            // either way, so the caller ends with one reference to delete or, when the copy fails,
            // with none and kFailed.
            if (home && duplicate) {
                long code = 0;
                ZorObjectRef* copy = orb_entries()->ZorObjectRef_dup(&code, home);
                orb_entries()->delete_ZorObjectRef(home);
                home = code == 0 ? copy : nullptr;
                if (code != 0 && copy)
                    orb_entries()->delete_ZorObjectRef(copy);
            }
        } else if (home_interface && *home_interface) {
            home = narrow(reference, zor_home_interface_id(home_interface));
        } else {
            for (const std::string& id : zor_home_ids(component, cls))
                if ((home = narrow(reference, id)) != nullptr)
                    break;
        }
        if (!home)
            return kFailed;
        *out = home;
        return 0;
    } catch (...) {
        return kFailed;
    }
}

}  // namespace qw::remote

// ---- the driver

ZorConnection::ZorConnection(OB_SESSION_OBJECT* session, DQW_CONNECT_OBJECT* connection, OB_RTINST* instance,
                             OB_RTINST* error_owner)
    : session_(session), connection_(connection), instance_(instance), error_owner_(error_owner),
      trace_(new (std::nothrow) SMI_TRACE)
{
    session_->AddRef();
    connection_->AddRef();
    if (trace_)
        trace_->AddRef();
    // The runtime is given the address of the field, and the destructor clears the same field
    // through that address. Without a script session neither step is done.
    if (obthis* s = session_->session())
        if (instance_)
            ob_insert_inst_ref_dbg(s, instance_, &instance_, kSource, kInstanceLine);
}

ZorConnection::~ZorConnection()
{
    // link_ counts as a reference only while connected_ is set. A link made by
    // ZorMakeUnconnectedLink is not counted by its driver, so it must not be released here.
    if (ZorSessionLink* link = link_) {
        link_ = nullptr;
        if (connected_)
            link->Release();
    }
    if (obthis* s = session_->session())
        if (instance_)
            ob_clear_instance_ref_no_del(s, &instance_);
    if (trace_)
        trace_->Release();
    connection_->Release();
    session_->Release();
}

long ZorConnection::QueryInterface(const GUID*, void** out)
{
    if (out)
        *out = nullptr;
    return kNoInterface;
}

unsigned long ZorConnection::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long ZorConnection::Release()
{
    const long n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

long ZorConnection::SetProperty(const char* name, const char* text)
{
    return connection_->SetProperty(name, text);
}
long ZorConnection::SetOptions(const char* name, const char* text) { return connection_->SetOptions(name, text); }
long ZorConnection::GetProperty(const char* name, const char** text)
{
    return connection_->GetProperty(name, text);
}
long ZorConnection::GetIntProperty(const char* name, long* value)
{
    return connection_->GetIntProperty(name, value);
}
long ZorConnection::GetIntPropertyOr(const char* name, long fallback, long* value)
{
    return connection_->GetIntPropertyOr(name, fallback, value);
}
long ZorConnection::GetOrbArguments(int* count, char*** vector)
{
    return connection_->GetOrbArguments(count, vector);
}
long ZorConnection::FreeOrbArguments(char** vector) { return connection_->FreeOrbArguments(vector); }

long ZorConnection::SetTraceOptions(const char* text) { return trace_ ? trace_->SetOptions(text) : kFailed; }

long ZorConnection::GetTraceOptions(const char** text)
{
    *text = trace_ ? trace_->Options() : nullptr;
    return 0;
}

long ZorConnection::GetErrorCode(long* number) { return connection_->GetErrorCode(number); }
long ZorConnection::GetErrorMessage(const char** text) { return connection_->GetErrorMessage(text); }

long ZorConnection::SetError(long code, ...)
{
    va_list arguments;
    va_start(arguments, code);
    const long rc = SetErrorV(code, arguments);
    va_end(arguments);
    return rc;
}

// The code is returned unchanged, so a caller can set the error and return in one statement. The
// record is filled first because the trace line prints its text; codes of zero or above, such as
// the 0 set after a success, are not traced.
long ZorConnection::SetErrorV(long code, va_list arguments)
{
    SMI_ERROR_INFO& error = connection_->error();
    error.SetV(code, arguments);
    if (code < 0 && trace_)
        trace_->Printf(SMI_TRACE_ERRORS, "SMI02 Connection(%08lX): ERROR OCCURRED: %s (%08lX) \r\n",
                       reinterpret_cast<unsigned long>(this), error.text ? error.text : "",
                       static_cast<unsigned long>(code));
    return code;
}

long ZorConnection::ConnectToServer()
{
    if (connected_) {
        SetError(0);
        return 0;
    }
    const char* driver = nullptr;
    GetProperty("__DriverName", &driver);
    if (!driver || _stricmp(driver, kDriverName) != 0) {
        SetError(SMI_E_MISSING_PROPERTY, "DriverName");
        return kFailed;
    }
    const char* user = nullptr;
    GetProperty("__UserId", &user);
    if (!user) {
        SetError(SMI_E_MISSING_PROPERTY, "UserId");
        return kFailed;
    }
    // A missing password is no error, unlike a missing user or location; it goes to the session
    // manager as empty text.
    const char* password = nullptr;
    GetProperty("__Password", &password);
    const char* location = nullptr;
    GetProperty("__Location", &location);
    if (!location) {
        SetError(SMI_E_MISSING_PROPERTY, "Location");
        return kFailed;
    }
    // A location longer than the field is refused: a cut one would name another server.
    if (!qw::remote::zor_normalise_location(location, location_, sizeof location_)) {
        location_[0] = 0;
        return SetError(SMI_E_NOT_CONNECTED);
    }
    auto* link = new (std::nothrow) ZorSessionLink(this);
    if (!link)
        return SetError(SMI_E_ABNORMAL_TERMINATION), kFailed;
    // One reference is taken before the session is opened. On success it becomes the driver's; on
    // failure link_ is cleared and the reference dropped, so the driver does not keep a pointer to
    // a link that may be gone.
    link->AddRef();
    link_ = link;
    const std::string user_id = user;
    const std::string secret = password ? password : "";
    const long rc = OpenSession(link, location_, user_id.c_str(), secret.c_str());
    if (rc == 0) {
        connected_ = 1;  // the link's reference taken above is the driver's now
        SetError(0);
        return 0;
    }
    link_ = nullptr;
    link->Release();
    SetError(rc == kFailed ? SMI_E_ABNORMAL_TERMINATION : rc);
    return rc;
}

long ZorConnection::OpenSession(ZorSessionLink* link, const char* location, const char* user, const char* password)
{
    // The handles start as null and the result as not connected, so the cleanup after the handler
    // can follow a failure at any step and release just what was obtained. The result turns 0 only
    // once the link has been given the session.
    OrbHolder* orb = nullptr;
    ObjectHolder* reference = nullptr;
    SM::Manager* manager = nullptr;
    int count = 0;
    char** vector = nullptr;
    char** copy = nullptr;
    long rc = SMI_E_NOT_CONNECTED;
    try {
        GetOrbArguments(&count, &vector);
        // The ORB gets its own pointer array because argc and the array are passed for it to
        // change, while vector must stay as it was for FreeOrbArguments. The strings themselves
        // are shared, so vector is freed after the ORB is made. One extra zeroed entry ends the
        // array with null, also when count is 0.
        copy = static_cast<char**>(QwHeap_calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
        if (!copy)
            throw CORBA::NO_MEMORY();
        for (int i = 0; i < count; ++i)
            copy[i] = vector[i];
        int argc = count;
        long code = 0;
        orb = OrbHolder::Make(&code, &argc, copy);
        FreeOrbArguments(vector);
        // Nulled at once, as copy is below, or the cleanup at the end would free them a second
        // time.
        vector = nullptr;
        QwHeap_free(copy);
        copy = nullptr;
        ZOR_ORB_TABLE* t = orb_entries();
        code = 0;
        // The holder is made before the code is examined, so a reference returned together with an
        // error is still released by the cleanup.
        reference = ObjectHolder::Make(t->ZorORB_string_to_object(&code, orb->orb, location));
        CORBA::raise_code(code);
        if (reference->reference) {
            // A null from narrow is wrapped as well; the test of manager->reference then shows
            // that the object at the location is not a session manager.
            manager = SM::Manager::Make(narrow(reference->reference, SM::kManagerId));
            if (manager->reference) {
                SM::Session* session = manager->createSession(user, password);
                if (session->reference) {
                    link->set_session(session);
                    rc = 0;
                } else {
                    session->Destroy();
                }
            }
        }
    } catch (...) {
        rc = SMI_E_NOT_CONNECTED;
    }
    if (vector)
        FreeOrbArguments(vector);
    QwHeap_free(copy);
    // Released in the reverse order of creation, the ORB last. An exception here does not alter
    // rc, so an opened session still counts as a success.
    try {
        if (manager)
            manager->Destroy();
        if (reference)
            reference->Release();
        if (orb)
            orb->Release();
    } catch (...) {
    }
    return rc;
}

long ZorConnection::DisconnectServer()
{
    if (!link_) {
        SetError(SMI_E_NOT_CONNECTED, kAtDisconnect);
        return SMI_E_NOT_CONNECTED;
    }
    SetError(0);
    // Both fields are cleared before the link is released: the link holds the driver, so the
    // release may destroy this object, and the destructor must then find no link to release again.
    // Nothing of the object is used afterwards.
    ZorSessionLink* link = link_;
    link_ = nullptr;
    const bool counted = connected_ != 0;
    connected_ = 0;
    if (counted)
        link->Release();
    return 0;
}

// Takes over the reference in either case: the new proxy has it on success, and it is deleted here
// on failure, so callers must not delete it. A creation that reports 0 but gives no object counts
// as a failure too and returns kFailed.
long ZorConnection::MakeProxy(ZorSessionLink* link, ZorObjectRef* reference, const char* actual,
                              const char* declared, OB_RTINST** out)
{
    *out = nullptr;
    const long rc = dqw_proxy_create(session_, link, reinterpret_cast<unsigned long>(reference), heap_copy(actual),
                                     heap_copy(declared), 1, out);
    if (rc != 0 || !*out) {
        *out = nullptr;
        try {
            orb_entries()->delete_ZorObjectRef(reference);
        } catch (...) {
        }
        return rc != 0 ? rc : kFailed;
    }
    return 0;
}

long ZorConnection::CreateInstance(const char* name, const char* declared, OB_RTINST** out, long)
{
    *out = nullptr;
    if (!link_) {
        SetError(SMI_E_NOT_CONNECTED, kAtCreate);
        return SMI_E_NOT_CONNECTED;
    }
    const char* package = nullptr;
    GetProperty("__ApplicationName", &package);
    // With a declared class the name is the script's component name; else it is the class's.
    const std::string component = qw::remote::zor_component_name(declared ? name : nullptr, package, name, false);
    if (component.empty()) {
        SetError(SMI_E_MISSING_PROPERTY, "ApplicationName");
        return kFailed;
    }
    ZorObjectRef* made = nullptr;
    // The looked-up reference is just the way to the factory and is deleted whether create
    // succeeds or not. An exception and a null answer end alike, with made null and one error
    // carrying kCreateFailed.
    try {
        ZorObjectRef* home = lookup(link_, component);
        if (home) {
            try {
                made = create_through_factory(home);
            } catch (...) {
                orb_entries()->delete_ZorObjectRef(home);
                throw;
            }
            orb_entries()->delete_ZorObjectRef(home);
        }
    } catch (...) {
        made = nullptr;
    }
    if (!made) {
        SetError(DQW_E_NO_ANSWER, name ? name : "", kCreateFailed);
        return kFailed;
    }
    SetError(0);
    const long rc = MakeProxy(link_, made, name, declared, out);
    if (rc != 0)
        SetError(DQW_E_NO_ANSWER, name ? name : "", kCreateFailed);
    return rc;
}

long ZorConnection::CreateInstanceFromProxy(OB_RTINST*) { return kNotImplemented; }

long ZorConnection::Lookup(const char* name, const char* class_name, OB_RTINST** out, long)
{
    *out = nullptr;
    if (!link_) {
        SetError(SMI_E_NOT_CONNECTED, kAtLookup);
        return SMI_E_NOT_CONNECTED;
    }
    const char* package = nullptr;
    GetProperty("__ApplicationName", &package);
    const std::string component = qw::remote::zor_component_name(name, package, class_name, true);
    if (component.empty()) {
        SetError(SMI_E_MISSING_PROPERTY, "ApplicationName");
        return kFailed;
    }
    ZorObjectRef* found = nullptr;
    try {
        found = lookup(link_, component);
    } catch (...) {
        found = nullptr;
    }
    if (!found) {
        SetError(DQW_E_NO_ANSWER, component.c_str(), kLookupFailed);
        return kFailed;
    }
    const char* home_interface = nullptr;
    GetProperty("EJBHome", &home_interface);
    ZorObjectRef* home = nullptr;
    const long resolved = qw::remote::zor_resolve_home(class_name, component.c_str(), found, false, home_interface,
                                                       &home);
    // The home is a separate reference got by narrowing, so found is deleted here whatever the
    // outcome. An exception from that deletion is swallowed and does not spoil a home already
    // resolved.
    try {
        orb_entries()->delete_ZorObjectRef(found);
    } catch (...) {
    }
    if (resolved != 0) {
        SetError(kClassNotFound, class_name ? class_name : "", kHomeNotFound);
        return resolved;
    }
    SetError(0);
    const long rc = MakeProxy(link_, home, class_name, class_name, out);
    if (rc != 0)
        SetError(DQW_E_NO_ANSWER, class_name ? class_name : "", kLookupFailed);
    return rc;
}

long ZorConnection::IsConnected(long* connected)
{
    *connected = connected_;
    return 0;
}

// The result is the same whether or not a link was dropped, so it tells a caller nothing about
// that. As in DisconnectServer, the fields are cleared before the release.
long ZorConnection::Cleanup()
{
    // The link holds the driver, so a connected driver would never go: the script connection's
    // end drops the link (its proxies keep it while they live).
    if (link_ && connected_) {
        ZorSessionLink* link = link_;
        link_ = nullptr;
        connected_ = 0;
        link->Release();
    }
    return kNotImplemented;
}

// ---- process-wide entries

long ZorMakeUnconnectedLink(OB_SESSION_OBJECT* session, ZorConnection** driver, ZorSessionLink** link,
                            OB_RTINST* error_owner)
{
    *driver = nullptr;
    *link = nullptr;
    if (!session)
        return kFailed;
    auto* object = new (std::nothrow) DQW_CONNECT_OBJECT(session, nullptr);
    if (!object)
        return kFailed;
    object->AddRef();
    auto* d = new (std::nothrow) ZorConnection(session, object, nullptr, error_owner);
    object->Release();
    if (!d)
        return kFailed;
    d->AddRef();
    auto* l = new (std::nothrow) ZorSessionLink(d);
    if (!l) {
        d->Release();
        return kFailed;
    }
    l->AddRef();
    // The driver does not count this link, since connected_ stays 0. The reference on the link and
    // the one on the driver go to the caller, who releases both, as zor_make_orb_proxy does.
    d->set_link(l);
    *driver = d;
    *link = l;
    return 0;
}

// fail is both read and written: where no event script runs to its end, the caller's value stands
// and decides whether exception becomes pending. The result is 0 or kIgnored, and retry becomes 1
// only when the script asks for the call to be repeated.
long ZorReportRemoteError(ZorConnection* driver, RT_ERROR_STRUCT* error, long* retry, OT_DATA_NODE* result,
                          long* fail, OB_RTINST* exception)
{
    *retry = 0;
    obthis* s = driver ? driver->session_object()->session() : nullptr;
    if (!s)
        return 0;
    // The connection's own object gets the event when there is one; a driver without it, such as
    // one from ZorMakeUnconnectedLink, reports to the error owner under that object's event
    // number.
    OB_RTINST* target = driver->instance() ? driver->instance() : driver->error_owner();
    const unsigned short event = driver->instance() ? kConnectionErrorEvent : kOwnerErrorEvent;
    const unsigned long handle = target ? ob_get_obinst_class_hndl(s, target) : 0;
    long answer = 0;
    if (!target) {
        if (result)
            result->flags |= OT_FLAG_NULL;
    } else if (ob_does_event_script_exist(s, handle, event)) {
        // The event's declared arguments: number, text, window/menu, object, script, line, then
        // the action and the return value by reference.
        OT_DATA_NODE action_node = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        OT_DATA_NODE returned = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        // The script writes its answers through these packs into the two local nodes. The action
        // starts at 0, so a script that does not set it reaches the default case and the call
        // fails.
        OT_REFPAK* action_pack = ot_build_simple_refpak(s, &action_node, OB_NO_GROUP);
        OT_REFPAK* value_pack = ot_build_simple_refpak(s, &returned, OB_NO_GROUP);
        const char* text = error && error->text ? error->text : "";
        rtData args[8] = {
            {static_cast<unsigned long>(error ? error->number : 0), OT_FLAGS_INLINE32, OT_TYPE_ULONG},
            {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, text, s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING},
            {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, "", s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING},
            {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, "", s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING},
            {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, "", s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING},
            {0, OT_FLAGS_INLINE32, OT_TYPE_ULONG},
            {reinterpret_cast<unsigned long>(action_pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_LONG},
            {reinterpret_cast<unsigned long>(value_pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_ANY},
        };
        // The event script runs in the group of its own class, whose id is the low 16 bits of the
        // handle: 0x00030012 gives 0x0012. The caller's group is put back right after the call,
        // before pending errors are looked at.
        OB_GROUP* const saved_group = s->current_group;
        const unsigned short saved_group_id = s->current_group_id;
        s->current_group_id = static_cast<unsigned short>(handle & 0xFFFF);
        s->current_group = ob_get_group(s, s->current_group_id);
        ++s->call_depth;
        const long ran_code = action_pack && value_pack
                                  ? rtRoutineExec(s, handle, target, RT_BY_CLASS_AND_INSTANCE, 0, args, 8, event,
                                                  1, 0)
                                  : static_cast<long>(RT_FAILED);
        s->current_group = saved_group;
        s->current_group_id = saved_group_id;
        // An error raised inside the event script is taken and freed here, so it does not spread
        // to the caller. It also makes ran false: the action is not read and fail keeps the
        // caller's value.
        RT_ERROR_STRUCT* failed = rt_take_pending_error(s);
        if (--s->call_depth == 0)
            rt_hit_level_0(s);
        rtReturnValFree(s);
        const bool ran = ran_code == RT_RAN && !failed;
        if (failed)
            rt_free_error_struct(s, failed);
        if (ran) {
            const long action = ot_get_long_value(s, &action_node);
            switch (action) {
            case kActionIgnore:
                *fail = 0;
                if (result)
                    result->flags |= OT_FLAG_NULL;
                answer = kIgnored;
                break;
            case kActionRetry:
                *fail = 0;
                *retry = 1;
                break;
            case kActionSubstitute:
                *fail = 0;
                if (result) {
                    *result = returned;
                    // The value now belongs to result. Emptying the node keeps the cleanup below
                    // from freeing it a second time.
                    returned = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
                } else {
                    answer = kIgnored;
                }
                break;
            default:
                *fail = 1;
                break;
            }
        }
        // This disposes of a value that the script left and that was not handed to result, as
        // after a retry; for a single instance just the reference is cleared.
        if (!ot_node_is_null(&returned) && ot_type_loc(s, &returned) == 1) {
            if (ot_type_is_class(returned.type) && !ot_node_is_array(&returned))
                ob_clear_instance_ref_no_del(s, &returned.data);
            else
                ot_free_out_node(s, &returned);
        }
        if (action_pack)
            ot_free_refpak(s, action_pack);
        if (value_pack)
            ot_free_refpak(s, value_pack);
    }
    if (*fail && exception)
        ob_set_pending_exception(s, exception);
    return answer;
}

namespace qw::remote {

long zor_make_orb_proxy(OB_SESSION_OBJECT* session, ZorObjectRef* reference, const char* class_name,
                        OB_RTINST** proxy)
{
    *proxy = nullptr;
    ZorConnection* driver = nullptr;
    ZorSessionLink* link = nullptr;
    // The reference is taken over from the caller, as in MakeProxy, so it is deleted even when no
    // link could be made.
    if (ZorMakeUnconnectedLink(session, &driver, &link, nullptr) != 0) {
        try {
            orb_entries()->delete_ZorObjectRef(reference);
        } catch (...) {
        }
        return -3;
    }
    driver->SetProperty("__DriverName", "zorvan");
    const long rc = driver->MakeProxy(link, reference, class_name, class_name, proxy);
    // The two references from ZorMakeUnconnectedLink are given back whatever rc is. After a
    // success the proxy keeps the link and the link keeps the driver.
    link->Release();
    driver->Release();
    return rc;
}

}  // namespace qw::remote
