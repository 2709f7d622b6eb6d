// The server as COM reaches it: qwrfweb.dll loaded by name, its class factory, the server lock
// and the module count, registration under HKEY_CLASSES_ROOT and its removal, called directly and
// through the system's regsvr32, in the test prefix's own registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "tests/support/qwlib/executable.h"

namespace {

// The same identifier as kClsidText, in binary form. The factory calls take this one while the
// registry checks build key names from the text, so the two must change together.
const CLSID kClsid = {0x9EDE9371, 0xD7D7, 0x11D5, {0xA2, 0x1D, 0x00, 0xC0, 0x4F, 0x60, 0xFA, 0x75}};
constexpr const char* kClsidText = "{9EDE9371-D7D7-11D5-A21D-00C04F60FA75}";
constexpr const char* kLibIdText = "{9EDE9370-D7D7-11D5-A21D-00C04F60FA75}";
constexpr const char* kIidText = "{9EDE9372-D7D7-11D5-A21D-00C04F60FA75}";
constexpr const char* kAppIdText = "{9EDE936F-D7D7-11D5-A21D-00C04F60FA75}";

typedef HRESULT(WINAPI* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(WINAPI* NoArgFn)();

// Looks up an export and gives it the caller's function type. The step through void* keeps
// compilers from warning about a cast between unrelated function pointer types. A name that is not
// exported yields null, which SetUp checks for all four entries at once.
template <class F>
F entry(HMODULE m, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Each test loads the module and frees it again, so the entry pointers hold only between SetUp and
// TearDown. A fatal assertion in SetUp keeps the test body from running, which is why the tests
// call the pointers without checking them.
class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA("qwrfweb.dll");
        ASSERT_NE(module, nullptr);
        get_class_object = entry<GetClassObjectFn>(module, "DllGetClassObject");
        can_unload = entry<NoArgFn>(module, "DllCanUnloadNow");
        register_server = entry<NoArgFn>(module, "DllRegisterServer");
        unregister_server = entry<NoArgFn>(module, "DllUnregisterServer");
        ASSERT_TRUE(get_class_object && can_unload && register_server && unregister_server);
    }
    void TearDown() override { FreeLibrary(module); }

    // The full path the loader settled on for the bare name. Registration is expected to write
    // exactly this text, and regsvr32 is given it so that both work on the same file.
    std::string module_path() const
    {
        char path[MAX_PATH];
        GetModuleFileNameA(module, path, sizeof path);
        return path;
    }

    HMODULE module = nullptr;
    GetClassObjectFn get_class_object = nullptr;
    NoArgFn can_unload = nullptr, register_server = nullptr, unregister_server = nullptr;
};

// The default (or named) value of a key under HKEY_CLASSES_ROOT; "<missing>" when there is none.
std::string value(const std::string& key, const char* name = nullptr)
{
    // The zeroed buffer keeps a short value terminated even if it was stored without its null. A
    // value longer than the 512 bytes makes the query fail and so reads as "<missing>".
    char data[512] = {};
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<missing>";
    DWORD type = 0, bytes = sizeof data;
    // A null name asks for the default value. A key that exists but has no such value also ends as
    // "<missing>", so this function cannot tell an absent key from an empty one; exists() can.
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? data : "<missing>";
}

bool exists(const std::string& key)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// The keys of the 25 rows that registration writes.
std::vector<std::string> registered_keys()
{
    // There are fewer keys here than rows, because some rows are named values of a key already
    // listed: ThreadingModel, for example, sits under InProcServer32.
    const std::string clsid = std::string("CLSID\\") + kClsidText;
    const std::string lib = std::string("TypeLib\\") + kLibIdText;
    const std::string iface = std::string("Interface\\") + kIidText;
    return {clsid,
            clsid + "\\InProcServer32",
            clsid + "\\ProgID",
            clsid + "\\VersionIndependentProgID",
            clsid + "\\Programmable",
            clsid + "\\TypeLib",
            "Quillenworks.HTMLRowframe.9.0",
            "Quillenworks.HTMLRowframe.9.0\\CLSID",
            "Quillenworks.HTMLRowframe",
            "Quillenworks.HTMLRowframe\\CLSID",
            "Quillenworks.HTMLRowframe\\CurVer",
            lib,
            lib + "\\9.0",
            lib + "\\9.0\\FLAGS",
            lib + "\\9.0\\HELPDIR",
            lib + "\\9.0\\0\\WIN32",
            std::string("AppID\\") + kAppIdText,
            iface,
            iface + "\\ProxyStubClsid",
            iface + "\\ProxyStubClsid32",
            iface + "\\TypeLib"};
}

// Makes the key (under HKEY_CLASSES_ROOT) refuse value writes to everyone; it may still be opened
// otherwise and deleted.
bool deny_value_writes(const std::string& key)
{
    HKEY k = nullptr;
    // Opens the key or creates it together with any missing parents, so it works before the server
    // was ever registered. Full access includes the right to change the key's access list, which
    // RegSetKeySecurity needs below.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The entries are checked in order, so the one denying value writes (0x0002) to everyone must
    // stand before the one granting full key access; the other way round the grant would win.
    // Neither entry is inheritable, so keys created below are not affected.
    bool ok = ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;0x0002;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                   &sd, nullptr) &&
              RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    // The conversion allocates the descriptor and LocalFree must release it. After a failed
    // conversion sd is still null, which LocalFree accepts.
    LocalFree(sd);
    RegCloseKey(k);
    return ok;
}

TEST_F(Server, OneFactoryServesTheClassAndRefusesOtherInterfaces)
{
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    ASSERT_EQ(get_class_object(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(get_class_object(kClsid, IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
    // Equal addresses show that one object answers both requests, and that its IUnknown and
    // IClassFactory pointers coincide.
    EXPECT_EQ(first, second);
    // Released down to nothing, the factory stays usable.
    while (first->Release() > 0) {
    }
    IClassFactory* again = nullptr;
    ASSERT_EQ(get_class_object(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, first);

    // The pointer starts as a non-null dummy, so the null check after the call proves that a
    // refused request clears the caller's pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(get_class_object(kClsid, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    // IID_IDispatch stands in the class position merely as a GUID that is not the class. The
    // interface asked for is a valid one, so the error must be about the class.
    EXPECT_EQ(get_class_object(IID_IDispatch, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    // The factory itself serves as the outer object, since a non-null outer pointer is all that is
    // needed to ask for aggregation.
    IUnknown* outer = again;
    EXPECT_EQ(again->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    again->Release();
}

TEST_F(Server, TheDecoratedNamesAreTheSameEntries)
{
    // In a decorated stdcall name the number after @ is the size of the arguments in bytes:
    // DllGetClassObject takes three of 4 bytes, hence 12. Comparing addresses shows that both
    // names lead to the same function.
    EXPECT_EQ(GetProcAddress(module, "_DllCanUnloadNow@0"), GetProcAddress(module, "DllCanUnloadNow"));
    EXPECT_EQ(GetProcAddress(module, "_DllGetClassObject@12"), GetProcAddress(module, "DllGetClassObject"));
    EXPECT_EQ(GetProcAddress(module, "_DllRegisterServer@0"), GetProcAddress(module, "DllRegisterServer"));
    EXPECT_EQ(GetProcAddress(module, "_DllUnregisterServer@0"), GetProcAddress(module, "DllUnregisterServer"));
    EXPECT_NE(GetProcAddress(module, "_DllMain@12"), nullptr);
}

TEST_F(Server, TheServerLockKeepsTheModuleLoaded)
{
    IClassFactory* f = nullptr;
    ASSERT_EQ(get_class_object(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    EXPECT_EQ(can_unload(), S_OK);  // a factory alone does not count
    // S_FALSE tells COM to keep the module loaded. The lock is taken once and given back once,
    // after which the answer returns to S_OK although f is still held.
    f->LockServer(TRUE);
    EXPECT_EQ(can_unload(), S_FALSE);
    f->LockServer(FALSE);
    EXPECT_EQ(can_unload(), S_OK);
    f->Release();
}

TEST_F(Server, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem)
{
    ASSERT_EQ(register_server(), S_OK);
    const std::string clsid = std::string("CLSID\\") + kClsidText;
    const std::string path = module_path();
    // The path up to but without its last backslash: C:\\x\\qwrfweb.dll gives C:\\x, the form
    // expected under HELPDIR.
    std::string folder = path.substr(0, path.find_last_of('\\'));
    EXPECT_EQ(value("Quillenworks.HTMLRowframe\\CLSID"), kClsidText);
    EXPECT_EQ(value("Quillenworks.HTMLRowframe.9.0\\CLSID"), kClsidText);
    EXPECT_EQ(value("Quillenworks.HTMLRowframe\\CurVer"), "9.0");
    EXPECT_EQ(value("Quillenworks.HTMLRowframe"), "nv_remote_rowframe");
    EXPECT_EQ(value(clsid), "Quillenworks.HTMLRowframe.9.0");
    EXPECT_EQ(value(clsid, "AppID"), kAppIdText);
    EXPECT_EQ(value(clsid, "Quillenworks nvo"), "nv_remote_rowframe");
    EXPECT_EQ(value(clsid + "\\InProcServer32"), path);
    EXPECT_EQ(value(clsid + "\\InProcServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(value(clsid + "\\Programmable"), " ");
    EXPECT_EQ(value(clsid + "\\TypeLib"), kLibIdText);
    const std::string lib = std::string("TypeLib\\") + kLibIdText + "\\9.0";
    EXPECT_EQ(value(lib), "Remote Rowframe (HTML Generation)");
    EXPECT_EQ(value(lib + "\\0\\WIN32"), path);
    EXPECT_EQ(value(lib + "\\HELPDIR"), folder);
    EXPECT_EQ(value(lib + "\\FLAGS"), "0");
    EXPECT_EQ(value(std::string("AppID\\") + kAppIdText), "Quillenworks 90 Component Server: qwrfweb.dll");
    const std::string iface = std::string("Interface\\") + kIidText;
    EXPECT_EQ(value(iface), "Inv_remote_rowframe");
    // The system's own proxy and stub for IDispatch, so the interface is marshalled without proxy
    // code from this server.
    EXPECT_EQ(value(iface + "\\ProxyStubClsid32"), "{00020420-0000-0000-C000-000000000046}");
    EXPECT_EQ(value(iface + "\\TypeLib", "Version"), "9.0");

    // A key already gone counts as removed: a second removal answers S_OK as well.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(unregister_server(), S_OK) << round;
        for (const std::string& key : registered_keys())
            EXPECT_FALSE(exists(key)) << key << " after removal " << round;
    }
}

TEST_F(Server, RegistrationStopsAtAWriteThatFailsAndSaysWhy)
{
    // The key of the ProgID row (the sixth) refuses value writes.
    const std::string clsid = std::string("CLSID\\") + kClsidText;
    // The key has to exist with its restricted access before registration runs. Creating it also
    // creates the class key above it, so neither key's mere presence says anything about
    // registration.
    const std::string refusing = clsid + "\\ProgID";
    ASSERT_TRUE(deny_value_writes(refusing));
    // The Win32 error comes back wrapped as an HRESULT: 5 becomes 0x80070005.
    EXPECT_EQ(register_server(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    // The rows before it stay; none after it is written.
    EXPECT_EQ(value(clsid + "\\InProcServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(value(clsid, "Quillenworks nvo"), "nv_remote_rowframe");
    // The key itself is there, made by deny_value_writes, so the check has to look at its value
    // and not at its existence.
    EXPECT_EQ(value(refusing), "<missing>");
    EXPECT_FALSE(exists(clsid + "\\VersionIndependentProgID"));
    EXPECT_FALSE(exists("Quillenworks.HTMLRowframe"));
    EXPECT_FALSE(exists(std::string("AppID\\") + kAppIdText));
    // Unregistration removes what was written, the refusing key with it.
    EXPECT_EQ(unregister_server(), S_OK);
    for (const std::string& key : registered_keys())
        EXPECT_FALSE(exists(key)) << key;
}

// The exit code of the system's regsvr32 run silently with the options on the module.
unsigned long regsvr32(const std::string& options, const std::string& module)
{
    // The /s option suppresses the message boxes that would otherwise wait for a click, and the
    // quotes keep a path with blanks in one piece. A run that did not finish is given a non-zero
    // code, so it cannot pass for a success.
    const qwlib::ChildRun run = qwlib::run_executable("regsvr32.exe", "/s " + options + " \"" + module + "\"");
    return run.finished ? run.exit_code : 0xFFFFFFFF;
}

// What an installer sees: a registration whose write failed fails, and unregistering twice
// succeeds twice.
TEST_F(Server, RegsvrReportsAFailedWriteAndASecondRemovalSucceeds)
{
    const std::string refusing = std::string("CLSID\\") + kClsidText + "\\ProgID";
    ASSERT_TRUE(deny_value_writes(refusing));
    EXPECT_NE(regsvr32("", module_path()), 0u);
    // This removal also deletes the refusing key. Without it the next registration would meet the
    // same denied write and fail again.
    EXPECT_EQ(regsvr32("/u", module_path()), 0u);
    EXPECT_EQ(regsvr32("", module_path()), 0u);
    EXPECT_TRUE(exists("Quillenworks.HTMLRowframe\\CLSID"));
    EXPECT_EQ(regsvr32("/u", module_path()), 0u);
    EXPECT_EQ(regsvr32("/u", module_path()), 0u);
    for (const std::string& key : registered_keys())
        EXPECT_FALSE(exists(key)) << key;
}

}  // namespace
