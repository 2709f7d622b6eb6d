// The orders application's main window w_orders: a window with a title bar, system menu,
// minimize and maximize boxes and a sizing frame, holding the grid control dw_orders (its syntax
// the text of orders.grd) and the menu m_orders. The window's create routine sets its title and
// creates its menu and grid control (listed in its control array, field 22, as compiled windows
// list theirs; the window layer makes their windows when the window opens). Its open event
// connects the grid to tr_orders and retrieves:
//
//     dw_orders.SetTransObject(tr_orders); dw_orders.Retrieve()
//
// The menu is a table: each entry a class of its own, its text, its items and, for a leaf, the
// script of its clicked event.
#include <iterator>
#include <stdexcept>
#include <vector>

#include "demo/listing.h"
#include "demo/orders_app.h"
#include "tests/support/qwlib/system_types.h"

namespace qw::demo {

namespace {

constexpr uint16_t kRowframeClass = 16498, kMenuClass = 16536;
constexpr long kButtonFaceColour = 0x04000000;
constexpr unsigned kResize = 38;  // of placed objects

// The window's size and the grid's, in the window layer's units.
constexpr long kWindowX = 100, kWindowY = 100, kWindowWidth = 4600, kWindowHeight = 3000;
constexpr long kGridWidth = 4480, kGridHeight = 2600;

// The grid control: this.control[0] of the window.
std::string grid() { return op("SM_PUSH_THIS") + field("control", kWindowControls) + " SM_PUSH_CONST_ULONG 0 0\n SM_INDEX\n"; }

// Close(w_orders)
std::string close_window() { return global(kWindowRef) + call_system(kRowClose, 1) + op("SM_POP"); }

struct MenuEntry {
    const char* name;
    const char* text;                // null for the bar
    std::vector<const char*> items;  // the classes of its items
    std::string clicked;             // a leaf's script
};

const std::vector<MenuEntry>& menu_entries()
{
    static const std::vector<MenuEntry> entries = {
        {"m_orders", nullptr, {"m_file"}, ""},
        {"m_file", "&File", {"m_exit"}, ""},
        {"m_exit", "E&xit", {}, close_window()},
    };
    return entries;
}

std::string window_open()
{
    return grid() + global(kTransactionRef) + call_routine(kGridSetTransObject, "settransobject", 1) + op("SM_POP") +
           grid() + call_routine(kGridRetrieve, "retrieve", 0) + op("SM_POP");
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
              " SM_RETURN 0 0")
        .vtable(0);
    window.event("open", qwlib::sysevent_id("qwm_open")).code(window_open() + " SM_RETURN 0 0");
    window.event("close", qwlib::sysevent_id("qwm_close")).code("SM_RETURN 0 0");
    // The grid fills the client area: dw_orders.Resize(newwidth, newheight)
    window.event("resize", qwlib::sysevent_id("qwm_size"))
        .arg("sizetype", qwlib::T_ULONG)
        .arg("newwidth", qwlib::T_INT)
        .arg("newheight", qwlib::T_INT)
        .code(grid() + op("SM_PUSH_LOCAL_VAR", 1) + op("SM_PUSH_LOCAL_VAR", 2) + call_routine(kResize, "resize", 2) +
              op("SM_POP") + " SM_RETURN 0 0");

    t.cls("dw_orders", kGridClass)
        .super(kRowframeClass)
        .event("create", qwlib::kNoEvent)
        .code(assign_this_text("definition", kGridDefinition, syntax) + " SM_RETURN 0 0")
        .vtable(0);

    uint16_t id = kFirstMenu;
    for (const MenuEntry& m : menu_entries()) {
        std::string create = m.text ? assign_this_text("text", kMenuText, m.text) : std::string();
        for (size_t k = 0; k < m.items.size(); ++k)
            create += add_created("item", kMenuItems, static_cast<unsigned>(k), m.items[k]);
        auto menu = t.cls(m.name, id).super(kMenuClass).event("create", qwlib::kNoEvent).code(create + " SM_RETURN 0 0").vtable(0);
        if (!m.clicked.empty())
            menu.event("clicked", qwlib::kNoEvent).code(m.clicked + " SM_RETURN 0 0").vtable(kMenuClicked);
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
                                             {18, 1, qwlib::T_BOOL}, {23, kButtonFaceColour, qwlib::T_LONG}})
        set_default(t, "w_orders", f);
    // The grid control over the client area, with its vertical scroll bar.
    for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {4, 0}, {5, 0}, {6, kGridWidth}, {7, kGridHeight},
                                             {12, 1, qwlib::T_BOOL}, {20, 1, qwlib::T_BOOL}})
        set_default(t, "dw_orders", f);
    for (const MenuEntry& m : menu_entries())
        for (const Field& f : std::vector<Field>{{2, 1, qwlib::T_BOOL}, {5, 1, qwlib::T_BOOL}})
            set_default(t, m.name, f);
}

}  // namespace qw::demo
