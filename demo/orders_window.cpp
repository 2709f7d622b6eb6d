// The orders application's main window w_orders: an MDI frame with a title bar, system menu,
// minimize and maximize boxes and a sizing frame, holding the grid control dw_orders (its syntax
// the text of orders.grd), the status line st_status and the frame's (hidden) MDI client
// mdi_orders, with the menu m_orders. The window's create routine sets its title and creates its
// menu and controls (listed in its control array, field 22, as compiled windows list theirs; the
// window layer makes their windows when the window opens). Its open event connects the grid to
// tr_orders and retrieves:
//
//     dw_orders.SetTransObject(tr_orders); dw_orders.Retrieve()
//
// The menu is a table: each entry a class of its own, its text, its items and, for a leaf, the
// script of its clicked event; the common items show as buttons of the frame's toolbar, which the
// window layer builds from the menu. A frame with controls of its own besides its client lays
// them out itself, in the work space the toolbar leaves (WorkSpaceX, WorkSpaceY, WorkSpaceWidth,
// WorkSpaceHeight), when it opens and whenever its size or its bars change.
#include <iterator>
#include <stdexcept>
#include <vector>

#include "demo/listing.h"
#include "demo/orders_app.h"
#include "demo/orders_scripts.h"
#include "demo/toolbar_pictures.h"
#include "tests/support/qwlib/system_types.h"

namespace qw::demo {

namespace {

constexpr uint16_t kRowframeClass = 16498, kMenuClass = 16536;
constexpr long kButtonFaceColour = 0x04000000, kWindowTextColour = 0x02000000;
constexpr unsigned kMove = 37, kResize = 38;  // of placed objects
// The window's work space, by their vtable rows.
constexpr unsigned kWorkSpaceHeight = 112, kWorkSpaceWidth = 113, kWorkSpaceX = 114, kWorkSpaceY = 115;
// The window type of an MDI frame, and a toolbar at the top.
constexpr long kMdiFrame = 4, kToolbarTop = 1;
constexpr uint16_t kStaticTextClass = 16518, kMdiClientClass = 16535;
constexpr int kStatusHeight = 72;
// The status line's font: the face, and its height (8 points) and weight by their fields.
constexpr uint16_t kStatusFaceName = 17;
constexpr const char* kStatusFace = "Tahoma";
constexpr uint16_t kStatusTextSize = 12, kStatusWeight = 13;
constexpr long kStatusPoints = -8, kNormalWeight = 400;
// The enumerated type of a grid's buffer (the dberror event's argument).
constexpr uint16_t kGridBufferType = 16560;

// The window's size and the grid's, in the window layer's units.
constexpr long kWindowX = 100, kWindowY = 100, kWindowWidth = 4600, kWindowHeight = 3000;
constexpr long kGridWidth = 4480, kGridHeight = 2600;

// The status line: this.control[1] of the window.
std::string status_line()
{
    return op("SM_PUSH_THIS") + field("control", kWindowControls) + " SM_PUSH_CONST_ULONG 1 0\n SM_INDEX\n";
}

// Close(w_orders)
std::string close_window() { return global(kWindowRef) + call_system(kRowClose, 1) + op("SM_POP"); }

// A menu item's button on the frame's toolbar: its picture (an entry of the library), its text and
// tip, and whether a space stands before it.
struct Button {
    const char* picture = nullptr;
    const char* text = nullptr;
    bool space = false;
};

struct MenuEntry {
    const char* name;
    const char* text;                // null for the bar
    std::vector<const char*> items;  // the classes of its items
    std::string clicked;             // a leaf's script
    Button button = {};              // none without a picture
};

// Save-as types of the script.
constexpr int kSaveAsCsv = 2, kSaveAsHtml = 13, kSaveAsXml = 15, kSaveAsPdf = 17;

const std::vector<MenuEntry>& menu_entries()
{
    // The leaves take the session's commands from 10001 in this order (Save 10001 ... Show all
    // 10014): tests/demo chooses them by these numbers.
    static const std::vector<MenuEntry> entries = {
        {"m_orders", nullptr, {"m_file", "m_edit", "m_view"}, ""},
        {"m_file", "&File", {"m_save", "m_preview", "m_csv", "m_html", "m_xml", "m_pdf", "m_exit"}, ""},
        {"m_save", "&Save", {}, save_item(), {kSavePicture, "Save"}},
        {"m_preview", "Print Pre&view", {}, print_preview_item(), {kPreviewPicture, "Preview"}},
        {"m_csv", "Save As &CSV...", {}, save_as_item(kSaveAsCsv)},
        {"m_html", "Save As &HTML...", {}, save_as_item(kSaveAsHtml)},
        {"m_xml", "Save As X&ML...", {}, save_as_item(kSaveAsXml)},
        {"m_pdf", "Save As &PDF...", {}, save_as_item(kSaveAsPdf)},
        {"m_exit", "E&xit", {}, close_window()},
        {"m_edit", "&Edit", {"m_insert", "m_delete"}, ""},
        {"m_insert", "&Insert Row", {}, insert_row_item(), {kInsertRowPicture, "Insert", true}},
        {"m_delete", "&Delete Row", {}, delete_row_item(), {kDeleteRowPicture, "Delete"}},
        {"m_view", "&View", {"m_by_customer", "m_by_date", "m_by_total", "m_open", "m_all"}, ""},
        {"m_by_customer", "Sort by &Customer", {}, sort_item("customer_name A, order_id A")},
        {"m_by_date", "Sort by &Date", {}, sort_item("customer_name A, order_date A, order_id A")},
        {"m_by_total", "Sort by &Total", {}, sort_item("customer_name A, line_total D, order_id A"),
         {kSortPicture, "Sort", true}},
        {"m_open", "&Filter Open Orders", {}, filter_item("status = 'open'"), {kFilterPicture, "Filter"}},
        {"m_all", "Show &All", {}, filter_item("")},
    };
    return entries;
}

// this.WorkSpace<what>()
std::string work_space(unsigned row, const char* name)
{
    return op("SM_PUSH_THIS") + call_routine(row, name, 0);
}

// The grid over the work space above the status line:
//     dw_orders.Move(WorkSpaceX(), WorkSpaceY()); dw_orders.Resize(WorkSpaceWidth(), WorkSpaceHeight() - h)
//     st_status.Move(WorkSpaceX(), WorkSpaceY() + WorkSpaceHeight() - h); st_status.Resize(WorkSpaceWidth(), h)
std::string lay_out()
{
    const std::string x = work_space(kWorkSpaceX, "workspacex"), y = work_space(kWorkSpaceY, "workspacey");
    const std::string width = work_space(kWorkSpaceWidth, "workspacewidth");
    const std::string above = work_space(kWorkSpaceHeight, "workspaceheight") + push_int(kStatusHeight) + op("SM_SUB_INT");
    return grid() + x + y + call_routine(kMove, "move", 2) + op("SM_POP") + grid() + width + above +
           call_routine(kResize, "resize", 2) + op("SM_POP") + status_line() + x + y + above + op("SM_ADD_INT") +
           call_routine(kMove, "move", 2) + op("SM_POP") + status_line() + width + push_int(kStatusHeight) +
           call_routine(kResize, "resize", 2) + op("SM_POP");
}

std::string window_open()
{
    // the layout beside the toolbar, now that the frame has it;
    // dw_orders.SetTransObject(tr_orders); dw_orders.Retrieve(); Timer(0.5, this) for the status
    return lay_out() + grid() + global(kTransactionRef) + call_routine(kGridSetTransObject, "settransobject", 1) +
           op("SM_POP") + grid() + call_routine(kGridRetrieve, "retrieve", 0) + op("SM_POP") + show_status("status") +
           " SM_PUSH_CONST_DOUBLE double(0.5)\n" + op("SM_PUSH_THIS") + call_system(kRowTimer, 2) + op("SM_POP");
}

struct Field {
    uint16_t index;
    long value;
    uint16_t type = qwlib::T_INT;
};

void set_default(qwlib::Typedef& t, const std::string& name, const Field& f)
{
    for (qwlib::TypeSlot& slot : t.slots) {
        if (slot.name != name)
            continue;
        if (f.index >= slot.body.image.size())
            throw std::runtime_error("no field " + std::to_string(f.index) + " in " + name);
        const bool wide = f.type == qwlib::T_LONG;
        slot.body.image[f.index] = {static_cast<uint16_t>(f.value & 0xFFFF),
                                    static_cast<uint16_t>(wide ? (f.value >> 16) & 0xFFFF : 0),
                                    static_cast<uint16_t>(wide ? 0x1D00 : 0x0500), f.type};
        return;
    }
    throw std::runtime_error("no class " + name);
}

}  // namespace

void add_window(qwlib::Typedef& t, qwlib::Group& g, const std::string& syntax)
{
    auto window = t.cls("w_orders", kWindowClass).super(qwlib::kSysWindow);
    window.event("create", qwlib::kNoEvent)
        .code(assign_this_text("title", kWindowTitle, kTitle) + assign_this_text("menuname", kWindowMenuName, "m_orders") +
              assign_created("menuid", kWindowMenu, "m_orders") + add_created("control", kWindowControls, 0, "dw_orders") +
              add_created("control", kWindowControls, 1, "st_status") +
              add_created("control", kWindowControls, 2, "mdi_orders") +
              " SM_RETURN 0 0")
        .vtable(0);
    window.event("open", qwlib::sysevent_id("qwm_open")).code(window_open() + " SM_RETURN 0 0");
    window.event("close", qwlib::sysevent_id("qwm_close")).code("SM_RETURN 0 0");
    window.event("queryclose", qwlib::sysevent_id("qwm_closequery")).code(close_query()).local("answer", qwlib::T_INT);
    window.event("resize", qwlib::sysevent_id("qwm_size"))
        .arg("sizetype", qwlib::T_ULONG)
        .arg("newwidth", qwlib::T_INT)
        .arg("newheight", qwlib::T_INT)
        .code(lay_out() + " SM_RETURN 0 0");
    window.event("timer", qwlib::sysevent_id("qwm_timer")).code(show_status("status") + " SM_RETURN 0 0");

    t.cls("dw_orders", kGridClass)
        .super(kRowframeClass)
        .event("create", qwlib::kNoEvent)
        .code(assign_this_text("definition", kGridDefinition, syntax) + " SM_RETURN 0 0")
        .vtable(0)
        .event("dberror", qwlib::sysevent_id("qwm_rfndberror"))
        .arg("sqldbcode", qwlib::T_LONG)
        .arg("sqlerrtext", qwlib::T_STRING)
        .arg("sqlsyntax", qwlib::T_STRING)
        .arg("buffer", kGridBufferType)
        .arg("row", qwlib::T_LONG)
        .code(database_error());

    // The status line in the font of the window's menu and toolbar (its size set by the defaults).
    t.cls("st_status", kStatusClass)
        .super(kStaticTextClass)
        .event("create", qwlib::kNoEvent)
        .code(assign_this_text("facename", kStatusFaceName, kStatusFace) + " SM_RETURN 0 0")
        .vtable(0);
    t.cls("mdi_orders", kClientClass).super(kMdiClientClass);

    uint16_t id = kFirstMenu;
    for (const MenuEntry& m : menu_entries()) {
        std::string create = m.text ? assign_this_text("text", kMenuText, m.text) : std::string();
        if (m.button.picture)
            create += assign_this_text("toolbaritemname", kMenuToolbarPicture, m.button.picture) +
                      assign_this_text("toolbaritemtext", kMenuToolbarText, m.button.text);
        for (size_t k = 0; k < m.items.size(); ++k)
            create += add_created("item", kMenuItems, static_cast<unsigned>(k), m.items[k]);
        auto menu = t.cls(m.name, id).super(kMenuClass).event("create", qwlib::kNoEvent).code(create + " SM_RETURN 0 0").vtable(0);
        if (!m.clicked.empty())
            menu.event("clicked", qwlib::kNoEvent)
                .code(m.clicked + " SM_RETURN 0 0")
                .vtable(kMenuClicked)
                .local("row", qwlib::T_LONG)
                .local("column", qwlib::T_STRING);
        g.glbsyms.push_back({m.name, 0xFFFF, 0, id, qwlib::kDeclClass});
        ++id;
    }
}

void set_window_defaults(qwlib::Typedef& t)
{
    // A visible, enabled main window with its frame and boxes.
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, kWindowX}, {5, kWindowY}, {6, kWindowWidth},
                                             {7, kWindowHeight}, {8, 1, qwlib::T_BOOL}, {9, 1, qwlib::T_BOOL},
                                             {13, 1, qwlib::T_BOOL}, {14, 1, qwlib::T_BOOL}, {15, 1, qwlib::T_BOOL},
                                             {18, 1, qwlib::T_BOOL}, {20, kMdiFrame}, {23, kButtonFaceColour, qwlib::T_LONG},
                                             {31, 1, qwlib::T_BOOL}, {32, kToolbarTop}})
        set_default(t, "w_orders", f);
    // The toolbar's buttons with their texts below their pictures, and their tips.
    for (const Field& f : std::vector<Field>{{1, 1, qwlib::T_BOOL}, {2, 1, qwlib::T_BOOL}})
        set_default(t, kApplication, f);
    // The grid control over the client area, with its vertical scroll bar.
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, 0}, {5, 0}, {6, kGridWidth}, {7, kGridHeight},
                                             {12, 1, qwlib::T_BOOL}, {20, 1, qwlib::T_BOOL}})
        set_default(t, "dw_orders", f);
    // The status line below it: visible, enabled, the window text colour on the button face.
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL},
                                             {4, 0},
                                             {5, kGridHeight},
                                             {6, kGridWidth},
                                             {7, kStatusHeight},
                                             {23, 1, qwlib::T_BOOL},
                                             {kStatusTextSize, kStatusPoints},
                                             {kStatusWeight, kNormalWeight},
                                             {21, kWindowTextColour, qwlib::T_LONG},
                                             {22, kButtonFaceColour, qwlib::T_LONG}})
        set_default(t, "st_status", f);
    // Visible, enabled menu items; those with a button show it on bar 1 in the menu's order.
    long order = 0;
    for (const MenuEntry& m : menu_entries()) {
        for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {5, 1, qwlib::T_BOOL}})
            set_default(t, m.name, f);
        if (m.button.picture)
            for (const Field& f : std::vector<Field>{{kMenuToolbarVisible, 1, qwlib::T_BOOL}, {kMenuToolbarBar, 1},
                                                     {kMenuToolbarOrder, ++order},
                                                     {kMenuToolbarSpace, m.button.space ? 1 : 0}})
                set_default(t, m.name, f);
    }
}

}  // namespace qw::demo
