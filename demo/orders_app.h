// The orders application's group: its classes, global symbols and global variables, laid out
// once here for the files that write its parts (the application and its database scripts, the
// window with its grid control and menu).
#ifndef QW_DEMO_ORDERS_APP_H
#define QW_DEMO_ORDERS_APP_H

#include <cstdint>
#include <string>

#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/types_model.h"

namespace qw::demo {

constexpr const char* kApplication = "orders";
constexpr const char* kTitle = "Quillenworks orders";

// The classes of the group. The menus' classes follow kFirstMenu, one per entry of the menu table.
enum : uint16_t {
    kAppClass = 0x8000,
    kWindowClass,
    kGridClass,
    kMessageClass,
    kTransactionClass,
    kStatusClass,
    kClientClass,
    kFirstMenu
};

// Global symbols, in this order; the menus' class declarations follow kSymFirstMenu.
enum : uint16_t {
    kSymApp,
    kSymAppRef,
    kSymMessageClassRef,
    kSymTransactionClassRef,
    kSymWindowClass,
    kSymGridClass,
    kSymStatusClass,
    kSymClientClass,
    kSymWindowVariable,
    kSymTransactionVariable,
    kSymMessageVariable,
    kSymWindowRef,
    kSymTransactionRef,
    kSymMessageRef,
    kSymFirstMenu
};

// The shared lookup: each global variable, then the global reference the scripts reach it by.
enum : uint16_t { kWindowVar, kWindowRef, kTransactionVar, kTransactionRef, kMessageVar, kMessageRef };

// Fields of the system classes the scripts use.
enum : uint16_t {
    kTransactionDbms = 1,
    kTransactionSqlCode = 8,
    kTransactionDbCode = 10,
    kTransactionErrorText = 11,
    kTransactionDbParm = 14,
    kMessageLongParam = 4,
    kWindowTitle = 10,
    kWindowMenuName = 11,
    kWindowMenu = 12,
    kWindowControls = 22,
    kMenuText = 4,
    kMenuItems = 9,
    kMenuToolbarVisible = 12,
    kMenuToolbarPicture = 13,
    kMenuToolbarText = 15,
    kMenuToolbarBar = 16,
    kMenuToolbarOrder = 17,
    kMenuToolbarSpace = 18,
    kGridDefinition = 15,
};

// Routines: system functions by their rows, object routines by their vtable rows.
enum : int {
    kRowClose = 18,
    kRowLastPos = 117,
    kRowLeft = 119,
    kRowLen = 121,
    kRowLong = 134,
    kRowMessageBox = 143,
    kRowMidFrom = 159,
    kRowMid = 160,
    kRowOpen = 166,
    kRowPos = 210,
    kRowRight = 273,
    kRowString = 310,
    kRowTimer = 319,
    kRowTrim = 331,
    kRowGetLibraryList = 383,
};
enum : unsigned { kGridRetrieve = 332, kGridSetTransObject = 377 };
constexpr unsigned kMenuClicked = 37;

// Exit codes of the failures the application meets at its start.
constexpr long kExitNoConnection = 1, kExitNoTables = 2;

// Writes the parts of the group into the typedef and the global symbols.
void add_application(qwlib::Typedef& t);
void add_window(qwlib::Typedef& t, qwlib::Group& g, const std::string& syntax);
// The default property values of the window's classes, written into their instance images (as
// the compiler writes them) once the images are made.
void set_window_defaults(qwlib::Typedef& t);

// The whole group.
qwlib::Group orders_group(const std::string& syntax);

}  // namespace qw::demo

#endif
