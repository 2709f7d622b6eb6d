// Registration of the custom window classes: through qwcore.dll as hosts load it (Wine's
// common-controls library is real, so the tooltip class is a copy of its class), and in-process
// with the platform's own implementations forced.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/imagelist_comctl.h"
#include "controls/testing.h"

namespace {

TEST(RegistrationThroughModule, LoadRegistersCopiesAndUnloadRemovesEverything) {
    HMODULE module = LoadLibraryA("qwcore.dll");
    ASSERT_NE(module, nullptr);

    WNDCLASSA system{}, copy{}, tab{};
    ASSERT_TRUE(GetClassInfoA(module, "tooltips_class32", &system));
    ASSERT_TRUE(GetClassInfoA(module, QW_TOOLTIP_CLASS, &copy));
    EXPECT_EQ(copy.lpfnWndProc, system.lpfnWndProc);
    EXPECT_EQ(copy.cbWndExtra, system.cbWndExtra);
    EXPECT_EQ(copy.cbClsExtra, system.cbClsExtra);
    EXPECT_TRUE(copy.style & CS_GLOBALCLASS);
    EXPECT_EQ(copy.hInstance, module);

    ASSERT_TRUE(GetClassInfoA(module, QW_TAB_CONTAINER_CLASS, &tab));
    EXPECT_TRUE(tab.style & CS_GLOBALCLASS);
    EXPECT_EQ(tab.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    HBRUSH brush = tab.hbrBackground;
    ASSERT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    LOGBRUSH lb{};
    GetObjectA(brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));

    // A later explicit call finds the classes registered.
    auto register_all = reinterpret_cast<int(WINAPI*)(HINSTANCE)>(
        reinterpret_cast<void*>(GetProcAddress(module, "QWC_RegisterAllClasses")));
    ASSERT_NE(register_all, nullptr);
    EXPECT_EQ(register_all(module), 1);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(11500))),
              reinterpret_cast<void*>(register_all));

    // The image list's fixed ordinals, with the gap at 5677.
    const struct {
        const char* name;
        WORD ordinal;
    } fixed[] = {{"QWImageList_Create", 5669}, {"QWImageList_SetOverlayImage", 5676},
                 {"QWImageList_Draw", 5678}, {"QWImageList_Merge", 5696}, {"GetCheckBitmap", 11546}};
    for (const auto& f : fixed) {
        FARPROC by_name = GetProcAddress(module, f.name);
        EXPECT_NE(by_name, nullptr) << f.name;
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(f.ordinal))),
                  reinterpret_cast<void*>(by_name))
            << f.name;
    }
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(5677)), nullptr);

    // The controls' bitmaps are resources of qwcore.dll.
    for (int id : {6, 7, 20, 21, 22, 23, 24, 25, 26, 27, 11000, 11001})
        EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)), nullptr) << id;

    // Neither the common controls nor the visual styles are imported: both are loaded by name.
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int imports = 0;
    for (auto imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        const char* dll = reinterpret_cast<const char*>(base + imp->Name);
        EXPECT_NE(lstrcmpiA(dll, "comctl32.dll"), 0);
        EXPECT_NE(lstrcmpiA(dll, "uxtheme.dll"), 0);
        ++imports;
    }
    EXPECT_GT(imports, 0);

    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(GetClassInfoA(nullptr, QW_TOOLTIP_CLASS, &copy));
    EXPECT_FALSE(GetClassInfoA(nullptr, QW_TAB_CONTAINER_CLASS, &tab));
    EXPECT_EQ(GetObjectType(brush), 0u);
}

// In-process registration with this executable's instance; the own implementations forced.
class OwnRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        qw::controls::force_own_implementations(true);
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    }
    void TearDown() override {
        QWC_UnregisterAllClasses();
        qw::controls::force_own_implementations(false);
    }
};

TEST_F(OwnRegistration, TooltipClassRunsTheOwnProcedureAndNothingIsBound) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), QW_TOOLTIP_CLASS, &wc));
    EXPECT_FALSE(qw::controls::class_is_copy(QW_TOOLTIP_CLASS));
    EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(void*)));
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_TRUE(wc.style & CS_GLOBALCLASS);
    EXPECT_EQ(qw::controls::comctl_module(), nullptr);
    EXPECT_EQ(qw::controls::comctl_entry(qw::controls::kCreate), nullptr);
}

TEST(ComctlBinding, FreeTwiceReleasesTheLibraryOnce) {
    QWC_RegisterAllClasses(GetModuleHandleA(nullptr));
    ASSERT_NE(qw::controls::comctl_module(), nullptr);
    EXPECT_NE(qw::controls::comctl_entry(qw::controls::kMerge), nullptr);
    // Our own reference keeps the library mapped unless the binding gives back two.
    HMODULE held = LoadLibraryA("COMCTL32.DLL");
    QWImageList_FreeComCtl();
    QWImageList_FreeComCtl();
    EXPECT_EQ(qw::controls::comctl_module(), nullptr);
    EXPECT_EQ(GetModuleHandleA("COMCTL32.DLL"), held);
    QWC_UnregisterAllClasses();
    FreeLibrary(held);
}

}  // namespace
