// Each DLL loads on its own with LoadLibrary, shows its entries by name, and unloads again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/address_space.h"

namespace {

template <class F>
F Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The edit-mask creation record: ten 32-bit words (word 3 the mask, word 4 the kind).
using QWE_RECORD_WORDS = uintptr_t[10];

struct ModuleEntry {
    const char* module;
    const char* entry;
};

constexpr ModuleEntry kEntries[] = {
    {"qwcore.dll", "FN_RunExecutable"},
    {"qwrfeng.dll", "rfCompile"},
    {"qwrfeng.dll", "rfKeywordLookup"},
    {"qwrfeng.dll", "rfSetRC"},
    {"qwrfeng.dll", "DS_Destroy"},
    {"qwrfweb.dll", "DllCanUnloadNow"},
    {"qwrfweb.dll", "DllGetClassObject"},
};

TEST(ModuleLoad, EveryModuleLoadsAndShowsItsEntriesByName)
{
    for (const ModuleEntry& e : kEntries) {
        SCOPED_TRACE(e.module);
        HMODULE module = LoadLibraryA(e.module);
        ASSERT_NE(module, nullptr) << "error " << GetLastError();
        EXPECT_NE(GetProcAddress(module, e.entry), nullptr) << e.entry;
        // Undecorated names only: the stdcall decoration must not leak into the export table.
        EXPECT_EQ(GetProcAddress(module, "_FN_RunExecutable@24"), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(ModuleLoad, GridEngineCarriesItsNumberedMessages)
{
    HMODULE module = LoadLibraryExA("qwrfeng.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    struct {
        UINT number;
        const char* text;
    } kTexts[] = {{85, "Expecting %d retrieval arguments but got %d."},
                  {133, "Database Error"},
                  {146, "Rowframe Error"},
                  {50, "Cannot connect!\r\n\r\n%s"}};
    for (const auto& t : kTexts) {
        char text[256] = {};
        EXPECT_GT(LoadStringA(module, t.number, text, sizeof text), 0) << t.number;
        EXPECT_STREQ(text, t.text);
    }
    char none[8] = {};
    EXPECT_EQ(LoadStringA(module, 1, none, sizeof none), 0); /* out of memory is never loaded */
    FreeLibrary(module);
}

TEST(ModuleLoad, WebGridServerMayUnloadWithNoObjectAlive)
{
    HMODULE module = LoadLibraryA("qwrfweb.dll");
    ASSERT_NE(module, nullptr);
    using CanUnload = HRESULT(__stdcall*)();
    using GetClass = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto can_unload = Entry<CanUnload>(module, "DllCanUnloadNow");
    auto get_class = Entry<GetClass>(module, "DllGetClassObject");
    ASSERT_NE(can_unload, nullptr);
    ASSERT_NE(get_class, nullptr);
    EXPECT_EQ(can_unload(), S_OK);

    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(get_class(GUID_NULL, IID_IUnknown, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(get_class(GUID_NULL, IID_IUnknown, nullptr), E_POINTER);
    FreeLibrary(module);
}

TEST(ModuleLoad, RuntimeCarriesTheLauncherTemplate)
{
    HMODULE module = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1000), MAKEINTRESOURCEA(10) /* RCDATA */);
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(module, found);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(size, 0x40u);
    EXPECT_EQ(bytes[0], 'M');
    EXPECT_EQ(bytes[1], 'Z');
    // The template is the launcher built beside the runtime.
    HANDLE file = CreateFileA("qwlaunch.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), size);
    CloseHandle(file);
    FreeLibrary(module);
}

TEST(ModuleLoad, RuntimeNamesTheWeekdaysFromItsStringResources)
{
    HMODULE module = LoadLibraryA("qwcore.dll");
    ASSERT_NE(module, nullptr);
    using DayName = int(__stdcall*)(int, char*);
    auto day_name = Entry<DayName>(module, "shdtDayName");
    ASSERT_NE(day_name, nullptr);
    const char* const expected[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
    for (int weekday = 0; weekday < 7; ++weekday) {
        char resource[16] = "";
        EXPECT_GT(LoadStringA(module, 300 + weekday, resource, sizeof resource), 0);
        EXPECT_STREQ(resource, expected[weekday]);
        char name[16] = "";
        EXPECT_EQ(day_name(weekday, name), 1);
        EXPECT_STREQ(name, expected[weekday]);
    }
    FreeLibrary(module);
}

TEST(ModuleLoad, RuntimeRegistersTheEditMaskClassAtLoadAndRemovesItAtUnload)
{
    HMODULE module = LoadLibraryA("qwcore.dll");
    ASSERT_NE(module, nullptr);
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExA(module, "QWEDIT90", &info));
    // A window of the class answers the engine's entries through the module's own context.
    QWE_RECORD_WORDS record = {};
    record[3] = reinterpret_cast<uintptr_t>("mm/dd/yyyy");
    record[4] = 3;
    HWND edit = CreateWindowExA(0, "QWEDIT90", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, module, record);
    ASSERT_NE(edit, nullptr);
    using GetDataType = int(__stdcall*)(void*);
    auto get_type = Entry<GetDataType>(module, "QWE_FmtGetDataType");
    ASSERT_NE(get_type, nullptr);
    EXPECT_EQ(get_type(edit), 3);
    DestroyWindow(edit);
    ASSERT_TRUE(FreeLibrary(module));
    if (GetModuleHandleA("qwcore.dll") == nullptr) {
        EXPECT_FALSE(GetClassInfoExA(nullptr, "QWEDIT90", &info));
    }
}

// What the process holds: its heaps, and the bytes of its address space in use (reserved or
// committed).
DWORD heap_count()
{
    HANDLE heaps[1024];
    return GetProcessHeaps(1024, heaps);
}
unsigned long long address_space_in_use()
{
    return address_space_bytes([](const MEMORY_BASIC_INFORMATION& region) { return region.State != MEM_FREE; });
}

// A host that loads and frees the runtime again and again gets its heaps and address space back
// each time (each load had left the runtime's 2 MB heap behind). The engine and the web grid load
// the runtime with them.
TEST(ModuleLoad, AModuleFreedGivesBackItsHeapsAndAddressSpace)
{
    constexpr int kLoads = 20;
    constexpr unsigned long long kMargin = 4u << 20;  // one leaked heap a load would be 40 MB
    for (const char* name : {"qwcore.dll", "qwrfeng.dll", "qwrfweb.dll"}) {
        SCOPED_TRACE(name);
        // What the system keeps of a first load (its own libraries, their caches) is not counted.
        HMODULE first = LoadLibraryA(name);
        ASSERT_NE(first, nullptr) << "error " << GetLastError();
        ASSERT_TRUE(FreeLibrary(first));
        ASSERT_EQ(GetModuleHandleA("qwcore.dll"), nullptr) << "nothing else holds the runtime loaded";
        const DWORD heaps = heap_count();
        const unsigned long long in_use = address_space_in_use();
        for (int i = 0; i < kLoads; ++i) {
            HMODULE module = LoadLibraryA(name);
            ASSERT_NE(module, nullptr) << "load " << i;
            ASSERT_TRUE(FreeLibrary(module));
        }
        EXPECT_EQ(heap_count(), heaps);
        EXPECT_LT(address_space_in_use(), in_use + kMargin) << "started at " << in_use;
    }
}

// The same for an engine that made and freed grids while it was loaded: their instance records
// live in a heap of the engine's own, which must go with the engine (each load had left it behind).
TEST(ModuleLoad, AnEngineThatMadeGridsGivesBackItsHeapsWhenFreed)
{
    using Compile = void*(__stdcall*)(const char*, char*, void*, unsigned long);
    using Free = int(__stdcall*)(void*);
    const auto load_and_make_grids = [](int load) {
        HMODULE module = LoadLibraryA("qwrfeng.dll");
        ASSERT_NE(module, nullptr) << "load " << load << ", error " << GetLastError();
        auto compile = Entry<Compile>(module, "rfCompile");
        auto free_grid = Entry<Free>(module, "rfFree");
        ASSERT_NE(compile, nullptr);
        ASSERT_NE(free_grid, nullptr);
        for (int g = 0; g < 3; ++g) {
            char error[512] = "";
            void* grid = compile("release 9;\ntable(column=(type=long name=n))\n", error, nullptr, 0);
            ASSERT_NE(grid, nullptr) << error;
            EXPECT_EQ(free_grid(grid), 1);
        }
        ASSERT_TRUE(FreeLibrary(module));
    };
    constexpr int kLoads = 20;
    load_and_make_grids(-1);
    ASSERT_EQ(GetModuleHandleA("qwrfeng.dll"), nullptr);
    const DWORD heaps = heap_count();
    const unsigned long long in_use = address_space_in_use();
    for (int i = 0; i < kLoads; ++i) {
        load_and_make_grids(i);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(heap_count(), heaps);
    EXPECT_LT(address_space_in_use(), in_use + (4u << 20)) << "started at " << in_use;
}

}  // namespace
