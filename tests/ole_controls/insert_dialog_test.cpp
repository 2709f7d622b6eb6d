// Inserting through the Insert Object dialog as a user would (the dialog watchdog picks a class
// and presses OK): into a control, and for a control not made yet, whose answer a control then
// inserts; and the two boxes of a control class that cannot be saved or run, answered by the
// foundation's box hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/companions.h"
#include "foundation/foundation.h"
#include "ole/class_lists.h"
#include "ole/control.h"
#include "standins/com/registration.h"
#include "tests/ole_controls/host.h"
#include "tests/support/dialog_watchdog.h"

namespace qwt {
namespace {

std::string Text(const CLSID& id)
{
    wchar_t wide[40] = {};
    StringFromGUID2(id, wide, 40);
    return qw::ole::AnsiText(wide);
}

BOOL CALLBACK FindVisible(HWND child, LPARAM param)
{
    auto* p = reinterpret_cast<std::pair<int, HWND>*>(param);
    if (GetDlgCtrlID(child) == p->first && IsWindowVisible(GetParent(child))) {
        p->second = child;
        return FALSE;
    }
    return TRUE;
}

// Selects the entry of a class in a list of the sheet's page shown, once the page has listed it,
// as a click does (the page hears of the change).
void Choose(HWND sheet, int list_id, const char* name)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 15000) {
        std::pair<int, HWND> p{list_id, nullptr};
        EnumChildWindows(sheet, FindVisible, reinterpret_cast<LPARAM>(&p));
        const LRESULT at = p.second ? SendMessageA(p.second, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(name))
                                    : LB_ERR;
        if (at != LB_ERR) {
            SendMessageA(p.second, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            SendMessageA(GetParent(p.second), WM_COMMAND, MAKEWPARAM(list_id, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(p.second));
            return;
        }
        Sleep(30);
    }
}

// The picture stand-in offered on the Create New page while the suite runs.
class InsertDialog : public OleControlTest {
protected:
    void SetUp() override
    {
        OleControlTest::SetUp();
        qws::com::setClassKey(key_ + "\\Insertable", nullptr, "");
    }
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key_ + "\\Insertable").c_str());
        OleControlTest::TearDown();
    }

private:
    const std::string key_ = "CLSID\\" + Text(CLSID_QwsPicture);
};

TEST_F(InsertDialog, TheClassChosenOnTheCreateNewPageIsInserted)
{
    const auto pick = [](HWND sheet) { Choose(sheet, qw::ole::kCreateNewList, QWS_PICTURE_TYPE); };
    Host host;
    QWROIINSERT r{};
    r.owner = host.site.frame;
    {
        DialogWatchdog dog({}, IDOK, pick, 20000);
        EXPECT_EQ(QWROI_ControlInsert(host.control, &r), 0);
        ASSERT_TRUE(dog.Wait());
    }
    char name[64] = {};
    QWROI_ControlUserClassName(host.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);
    EXPECT_EQ(r.as_content, 1);
    EXPECT_TRUE(host.site.Has("ContentsChanged"));
    EXPECT_NE(host.ServerLog().find("SetHostNames Orders|Chart 1\n"), std::string::npos) << host.ServerLog();

    // for a control not made yet the answer is kept, and a control inserts it later
    QWROI_CONTROL_DIALOG d{};
    d.owner = host.site.frame;
    {
        DialogWatchdog dog({}, IDOK, pick, 20000);
        EXPECT_EQ(QWROI_ControlDialog(&d), 0);
        ASSERT_TRUE(dog.Wait());
    }
    ASSERT_NE(d.result, nullptr);
    EXPECT_EQ(d.control, 0);
    EXPECT_EQ(d.as_content, 1);
    Host later;
    EXPECT_EQ(QWROI_ControlInsertFromDialogResult(later.control, d.result, nullptr), 0);
    memset(name, 0, sizeof name);
    QWROI_ControlUserClassName(later.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);
    EXPECT_EQ(QWROI_ControlFreeDialogResult(d.result), 0);
}

// With a runtime library that lacks QWPropertySheet (bin/nosheet/qwcore.dll as the runtime's
// folder) the dialog cannot be shown: the insert answers -6004 and the control holds no object,
// and the dialog for a control not made yet answers the same and keeps no result.
TEST_F(InsertDialog, ADialogThatCannotBeShownInsertsNothing)
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    *strrchr(exe, '\\') = 0;
    Host host;
    QWROIINSERT r{};
    r.owner = host.site.frame;
    QWROI_CONTROL_DIALOG d{};
    d.owner = host.site.frame;
    qw::foundation::set_companion_folder((std::string(exe) + "\\nosheet").c_str());
    const int inserted = QWROI_ControlInsert(host.control, &r);
    const int chosen = QWROI_ControlDialog(&d);
    qw::foundation::set_companion_folder(nullptr);
    EXPECT_EQ(inserted, QWROI_PACK(-6004, QWROI_FAILED));
    int has = 1;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 0);
    EXPECT_FALSE(host.site.Has("ContentsChanged"));
    EXPECT_EQ(chosen, QWROI_PACK(-6004, QWROI_FAILED));
    EXPECT_EQ(d.result, nullptr);
}

struct Box {
    HWND owner;
    std::string text, caption;
    unsigned type;
};
std::vector<Box> g_boxes;
int QWAPI RecordBox(HWND owner, const char* text, const char* caption, unsigned type)
{
    g_boxes.push_back({owner, text, caption, type});
    return IDOK;
}

// What a new stand-in control refuses while it lives.
class ControlRefusals {
public:
    explicit ControlRefusals(DWORD refusals)
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr);
        RegSetValueExA(key_, "Refusals", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refusals), sizeof refusals);
    }
    ~ControlRefusals()
    {
        RegDeleteValueA(key_, "Refusals");
        RegCloseKey(key_);
    }

private:
    static constexpr char kKey[] = "Software\\QwStandins\\" QWS_CONTROL_PROGID;
    HKEY key_ = nullptr;
};

using InsertControl = OleControlTest;

TEST_F(InsertControl, AClassThatCannotBeSavedOrRunIsRefusedWithItsBox)
{
    struct Case {
        DWORD refusals;
        const char* text;
        long code;
    };
    const Case cases[] = {
        {QWS_REFUSE_PERSIST_STORAGE, "OLE Control Is Missing Critical Interface 'IPersistStorage'", -6198},
        {QWS_REFUSE_RUN, "OLE Control Initial 'OleRun' Failed", -6200},
    };
    OS_MESSAGEBOX_OWNER_HOOK saved = osSetMessageBoxOwnerHook(RecordBox);
    for (const Case& k : cases) {
        ControlRefusals refusing(k.refusals);
        g_boxes.clear();
        Host host(QWS_PICTURE_PROGID);
        QWROI_OLEUIINSERTOBJECT chosen{};
        chosen.size = sizeof chosen;
        chosen.control = 1;
        chosen.class_id = CLSID_QwsControl;
        chosen.file_name = chosen.file_name_buffer;
        const int expected = static_cast<int>((static_cast<unsigned long>(k.code) << 16) | 0xFFF7u);
        EXPECT_EQ(QWROI_ControlInsertFromDialogResult(host.control, &chosen, nullptr), expected) << k.text;
        ASSERT_EQ(g_boxes.size(), 1u) << k.text;
        EXPECT_EQ(g_boxes[0].text, k.text);
        EXPECT_EQ(g_boxes[0].caption, "Insert OLE Control");
        EXPECT_EQ(g_boxes[0].type, static_cast<unsigned>(MB_OK));
        int has = 1;
        QWROI_ControlHasBinary(host.control, &has);
        EXPECT_EQ(has, 0) << "the failed insert leaves the control cleared";
    }
    osSetMessageBoxOwnerHook(saved);
}

}  // namespace
}  // namespace qwt
