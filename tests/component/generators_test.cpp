// The generator registry over the machine's registry with the tests' generator library, and the
// replacement of library directories in a library list.
#include <string>
#include <vector>

#include "tests/component/fixture.h"

using namespace comptest;

namespace {

// Lies under HKEY_LOCAL_MACHINE, so the tests need the right to create and delete keys there.
constexpr char kClasses[] = "Software\\Corvane\\Quillenworks\\9.0\\CLSID";
// The counts below hold only while no other generator on the machine is registered with this type.
constexpr long kObjectType = 7301;  // an object type no other test registers

// Only the first field varies: n = 11 gives 0x6E57000B. The ids' texts therefore sort in the order
// of n, which the scan test relies on.
QWCLSID test_id(unsigned n)
{
    QWCLSID id = {0x6E570000u + n, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
    return id;
}

std::string id_text(const QWCLSID& id)
{
    Hold<QWIString> s;
    QWUtil_StringForQWCLSID(&id, s.put());
    return text(s.get());
}

// Answers "<missing>" both for an absent key and for an absent value; an empty name reads the
// key's default value. A value of more than 512 bytes does not fit the buffer and also reads as
// missing.
std::string value_of(const QWCLSID& id, const char* name)
{
    HKEY key;
    std::string out = "<missing>";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + id_text(id)).c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char buffer[512];
        DWORD size = sizeof buffer;
        if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS)
            out.assign(buffer);
        RegCloseKey(key);
    }
    return out;
}

class ComponentGenerators : public ::testing::Test {
protected:
    // GetFullPathNameA resolves the name against the current directory without looking for the
    // file, so the tests must run where the generator library lies. The full path is kept twice,
    // as a string object for Register and as text for comparing.
    void SetUp() override
    {
        ASSERT_EQ(CreateQWIGeneratorRegistry(registry.put()), QWRESULT_OK);
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwgentest.dll", MAX_PATH, full, nullptr), 0u);
        make_string(library, full);
        path = full;
    }
    void TearDown() override
    {
        // Covers the ids 0 to 11 whatever the test registered, as Unregister answers QWRESULT_OK
        // for an id that is not there. A test that uses a higher n has to raise this bound, or its
        // key stays on the machine.
        for (unsigned n = 0; n < 12; ++n) {
            QWCLSID id = test_id(n);
            EXPECT_EQ(registry->Unregister(&id), QWRESULT_OK);
        }
        EXPECT_EQ(value_of(test_id(0), "URL"), "<missing>") << "the keys are cleaned up";
    }
    unsigned long count_for(long type)
    {
        Hold<QWIGeneratorList> list;
        EXPECT_EQ(registry->GetGenerators(type, list.put()), QWRESULT_OK);
        // Starts at a number no test expects, so a Count that writes nothing cannot pass for 0.
        unsigned long n = 99;
        list->Count(&n);
        return n;
    }
    Hold<QWIGeneratorRegistry> registry;
    Hold<QWIString> library;
    std::string path;
};

TEST_F(ComponentGenerators, RegisterWritesTheSixValues)
{
    QWCLSID id = test_id(0);
    ASSERT_EQ(registry->Register(&id, kObjectType, library.get()), QWRESULT_OK);
    const std::string text = id_text(id);
    EXPECT_EQ(value_of(id, "InProcServer32"), path);
    // This text exists only in the generator library, so registering has to ask a generator from
    // it for its description.
    EXPECT_EQ(value_of(id, ""), "Test generator " + text);
    EXPECT_EQ(value_of(id, "URL"), "project://?action=new&guid=" + text);
    EXPECT_EQ(value_of(id, "QWObjectType"), std::to_string(kObjectType));
    EXPECT_EQ(value_of(id, "DefaultIcon"), path + ",0");
    EXPECT_EQ(value_of(id, "ProjectTool"), " ");

    Hold<QWIGenerator> made;
    ASSERT_EQ(registry->CreateGenerator(&id, made.put()), QWRESULT_OK);
    Hold<QWIString> description;
    ASSERT_EQ(made->GetDescription(description.put()), QWRESULT_OK);
    EXPECT_EQ(comptest::text(description.get()), "Test generator " + text);
    // Never registered in this test: making a generator from it fails, but unregistering it
    // succeeds.
    QWCLSID unknown = test_id(11);
    EXPECT_EQ(registry->CreateGenerator(&unknown, made.put()), QWRESULT_FAIL);
    EXPECT_EQ(registry->Unregister(&unknown), QWRESULT_OK);
}

// A generator key that cannot be created fails the registration: under a volatile classes key
// the registry refuses a lasting subkey.
TEST_F(ComponentGenerators, ARefusedKeyFailsTheRegistration)
{
    HKEY product;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Quillenworks\\9.0", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &product, nullptr),
              ERROR_SUCCESS);
    // RegDeleteKeyA refuses a key that has subkeys. If CLSID stayed, the call below would open the
    // lasting key and ignore the volatile option, and the registration would not be refused.
    RegDeleteKeyA(product, "CLSID");  // empty between the tests, which clean up their keys
    HKEY volatile_classes;
    ASSERT_EQ(RegCreateKeyExA(product, "CLSID", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &volatile_classes, nullptr),
              ERROR_SUCCESS);
    QWCLSID id = test_id(1);
    EXPECT_EQ(registry->Register(&id, kObjectType, library.get()), QWRESULT_FAIL);
    EXPECT_EQ(value_of(id, "URL"), "<missing>");
    RegCloseKey(volatile_classes);
    // A volatile key lives until the system stops, so leaving it would make the registrations of
    // the later tests fail too.
    EXPECT_EQ(RegDeleteKeyA(product, "CLSID"), ERROR_SUCCESS);
    RegCloseKey(product);
}

// Registers n = 0 to 10 and checks the list twice, by its count and by walking it. A neighbouring
// type number must give an empty list, not a failure.
TEST_F(ComponentGenerators, ElevenOfOneTypeAllStayListed)
{
    for (unsigned n = 0; n < 11; ++n) {
        QWCLSID id = test_id(n);
        ASSERT_EQ(registry->Register(&id, kObjectType, library.get()), QWRESULT_OK);
    }
    EXPECT_EQ(count_for(kObjectType), 11u);
    EXPECT_EQ(count_for(kObjectType + 1), 0u);
    Hold<QWIGeneratorList> list;
    registry->GetGenerators(kObjectType, list.put());
    unsigned seen = 0;
    QWIGenerator* g = nullptr;
    // First and Next each hand out a reference, released per step; the first answer other than
    // QWRESULT_OK ends the walk.
    for (QWRESULT r = list->First(&g); r == QWRESULT_OK; r = list->Next(&g)) {
        ++seen;
        g->Release();
    }
    EXPECT_EQ(seen, 11u);
    Hold<QWIGeneratorList> empty;
    registry->GetGenerators(kObjectType + 1, empty.put());
    EXPECT_EQ(empty->First(&g), QWRESULT_FAIL);
}

// Of three generators the middle one loses its library. The count is then 1 and not 2: the scan
// ends at the blank entry instead of skipping it, so the third is not reached.
TEST_F(ComponentGenerators, AnEmptyLibraryEndsTheScan)
{
    for (unsigned n = 0; n < 3; ++n) {
        QWCLSID id = test_id(n);
        ASSERT_EQ(registry->Register(&id, kObjectType, library.get()), QWRESULT_OK);
    }
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + id_text(test_id(1))).c_str(), 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The size of 1 is the terminating null of the empty string, which REG_SZ data has to include.
    RegSetValueExA(key, "InProcServer32", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
    EXPECT_EQ(count_for(kObjectType), 1u) << "keys enumerate in name order: the second one stops the scan";
}

// With the development environment's library loaded, generators are read through its registry
// view (the tests' key under HKEY_CURRENT_USER, see devenv/): those of the machine's key are not
// seen until the library goes again. Registration still writes the machine's key.
TEST_F(ComponentGenerators, TheDevelopmentEnvironmentsViewIsReadWhileItIsLoaded)
{
    // One id goes to the machine's key through Register, the other is written by hand into the
    // view, so what is listed tells which key was read.
    const QWCLSID machine = test_id(4), viewed = test_id(5);
    ASSERT_EQ(registry->Register(&machine, kObjectType, library.get()), QWRESULT_OK);
    const std::string view_key = "Software\\QwTests\\DevelopmentView";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (view_key + "\\CLSID\\" + id_text(viewed)).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string type = std::to_string(kObjectType);
    // Only the library and the object type are written, and these two values are enough for a
    // generator to be listed and made.
    RegSetValueExA(key, "InProcServer32", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegSetValueExA(key, "QWObjectType", 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                   static_cast<DWORD>(type.size() + 1));
    RegCloseKey(key);

    auto described = [&](const QWCLSID& id) {
        Hold<QWIGenerator> made;
        Hold<QWIString> description;
        if (registry->CreateGenerator(&id, made.put()) != QWRESULT_OK || made->GetDescription(description.put()) != QWRESULT_OK)
            return std::string("<none>");
        return comptest::text(description.get());
    };
    auto listed = [&] {
        std::vector<std::string> out;
        Hold<QWIGeneratorList> list;
        EXPECT_EQ(registry->GetGenerators(kObjectType, list.put()), QWRESULT_OK);
        QWIGenerator* g = nullptr;
        for (QWRESULT r = list->First(&g); r == QWRESULT_OK; r = list->Next(&g)) {
            Hold<QWIString> d;
            g->GetDescription(d.put());
            out.push_back(comptest::text(d.get()));
            g->Release();
        }
        return out;
    };
    const std::string of_machine = "Test generator " + id_text(machine), of_view = "Test generator " + id_text(viewed);
    EXPECT_EQ(listed(), std::vector<std::string>{of_machine});
    EXPECT_EQ(described(viewed), "<none>");

    // The registry object made in SetUp stays the same throughout: it has to notice the loaded
    // library at each call, not when it is created.
    HMODULE development = LoadLibraryA("qwsys90.dll");
    ASSERT_NE(development, nullptr);
    EXPECT_EQ(listed(), std::vector<std::string>{of_view});
    EXPECT_EQ(described(viewed), of_view);
    EXPECT_EQ(described(machine), "<none>") << "the view alone is read";
    // Unloads the library, whose DllMain releases its context; the same registry object must then
    // read the machine's key again.
    FreeLibrary(development);

    EXPECT_EQ(listed(), std::vector<std::string>{of_machine}) << "the machine's key again";
    const std::string viewed_key = view_key + "\\CLSID\\" + id_text(viewed);
    // From the innermost key outwards, since RegDeleteKeyA does not delete a key that still has
    // subkeys. TearDown unregisters from the machine's key and does not reach these.
    for (const std::string& k : {viewed_key, view_key + "\\CLSID", view_key})
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, k.c_str()), ERROR_SUCCESS) << k;
}

// Holds plain pointers, so the long strings below have to live as long as the table.
struct PathCase {
    const char* list;
    const char* directory;
    const char* expected;
};

TEST(ComponentLibraryPaths, EveryDirectoryReplaced)
{
    // The long entry has 8 + 300 + 4 = 312 characters, more than MAX_PATH (260), so a fixed path
    // buffer of that size would cut or refuse it.
    const std::string long_name(300, 'n');
    const std::string long_entry = "c:\\deep\\" + long_name + ".qwd";
    const std::string long_expected = "e:\\lib\\" + long_name + ".qwd";
    // A backslash is put between directory and file name without looking at the directory's end:
    // "e:\lib\" gives a doubled one. An entry without a directory gets one as well.
    const PathCase cases[] = {
        {"c:\\a\\one.qwd;d:\\two.qwd", "e:\\lib", "e:\\lib\\one.qwd;e:\\lib\\two.qwd"},
        {"one.qwd", "e:\\lib\\", "e:\\lib\\\\one.qwd"},
        {long_entry.c_str(), "e:\\lib", long_expected.c_str()},
    };
    for (const PathCase& c : cases) {
        Hold<QWIString> list, dir, out;
        make_string(list, c.list);
        make_string(dir, c.directory);
        ASSERT_EQ(QWUtil_ReplaceLibraryPathsIn(list.get(), dir.get(), out.put()), QWRESULT_OK);
        EXPECT_EQ(text(out.get()), c.expected);
    }
    Hold<QWIString> dir, out;
    make_string(dir, "e:\\lib");
    // A null list is a failure, not an empty list.
    EXPECT_EQ(QWUtil_ReplaceLibraryPathsIn(nullptr, dir.get(), out.put()), QWRESULT_FAIL);
}

}  // namespace
