// The property-update table (property_table.h): which assigned field of which system class runs
// which shared operation. Fields a class does not list do nothing on the window; the object keeps
// the value either way.
#include "windows/properties/property_table.h"

#include "windows/windowlayer.h"

#include <commctrl.h>

#include "controls/controls.h"

namespace qw::windows {

namespace {

using Op = PropertyOp;

// Rows are matched by class code and an inclusive field range, so 12, 19 covers fields 12 to 19.
// Numbers belong to one class: field 22 is Text on a command button but BackColour on a check box,
// so a row copied between classes needs its numbers checked. Ranges of one class do not overlap;
// keep that, since the first match wins. Border rows repeat one parameter pair on each field that
// affects the border: a picture's 17 and 18 both carry 17, 18. Rich text packs a third field in
// the higher byte: (42 << 8) | 41 is 10793, with 41 low and 42 above it.
constexpr PropertyRow kRows[] = {
    // The standard set of the control classes.
    {kStandardSet, 2, 2, Op::ShowHide, 0, 0, 0},
    {kStandardSet, 4, 7, Op::MoveSize, 0, 0, 0},
    {kStandardSet, 8, 8, Op::TabOrder, 0, 0, 0},
    {kStandardSet, 9, 9, Op::DragIcon, 0, 0, 0},
    {kStandardSet, 11, 11, Op::BringToTop, 0, 0, 0},
    // command button
    {FN_CLASS_COMMAND_BUTTON, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_COMMAND_BUTTON, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_COMMAND_BUTTON, 21, 21, Op::Enable, 0, 0, 0},
    {FN_CLASS_COMMAND_BUTTON, 22, 22, Op::Text, 0, 0, 0},
    {FN_CLASS_COMMAND_BUTTON, 23, 23, Op::CancelButton, 0, 0, 0},
    {FN_CLASS_COMMAND_BUTTON, 24, 24, Op::DefaultButton, 0, 0, 0},
    // picture button: the command button's rows; own size (word 3), the picture names (4, 5), the
    // alignment (7), words 2 and 8, the tip text (6)
    {FN_CLASS_PICTURE_BUTTON, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 21, 21, Op::Enable, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 22, 22, Op::ButtonText, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 23, 23, Op::CancelButton, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 24, 24, Op::DefaultButton, 0, 0, 0},
    {FN_CLASS_PICTURE_BUTTON, 25, 25, Op::PictureOwnSize, 0, 3, 6},
    {FN_CLASS_PICTURE_BUTTON, 26, 26, Op::PictureName, 0, 4, 0},
    {FN_CLASS_PICTURE_BUTTON, 27, 27, Op::PictureName, 0, 5, 0},
    {FN_CLASS_PICTURE_BUTTON, 28, 28, Op::ButtonAlignment, 0, 7, 0},
    {FN_CLASS_PICTURE_BUTTON, 29, 29, Op::ClassWordRepaint, 0, 8, 0},
    {FN_CLASS_PICTURE_BUTTON, 30, 30, Op::PictureReload, 0, 2, 0},
    {FN_CLASS_PICTURE_BUTTON, 31, 31, Op::TipText, 0, 6, 0},
    // graph: pointer, enabled, border (14 on, 32 type); the graph's settings handed to its graph
    {FN_CLASS_GRAPH, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_GRAPH, 13, 13, Op::Enable, 0, 0, 0},
    {FN_CLASS_GRAPH, 14, 14, Op::Border, 0, 14, 32},
    {FN_CLASS_GRAPH, 32, 32, Op::Border, 0, 14, 32},
    {FN_CLASS_GRAPH, 15, 21, Op::Graph, 0, 0, 0},
    {FN_CLASS_GRAPH, 23, 26, Op::Graph, 0, 0, 0},
    {FN_CLASS_GRAPH, 30, 30, Op::Graph, 0, 0, 0},
    {FN_CLASS_GRAPH, 33, 35, Op::Graph, 0, 0, 0},
    // picture and picture hyperlink: own size (word 0), name (1), words 2 to 4, the tip text (6) and
    // a hyperlink's link address (5, and run-time word 1)
    {FN_CLASS_PICTURE, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_PICTURE, 13, 13, Op::Enable, 0, 0, 0},
    {FN_CLASS_PICTURE, 14, 14, Op::PictureOwnSize, 0, 0, 0},
    {FN_CLASS_PICTURE, 15, 15, Op::PictureName, 0, 1, 0},
    {FN_CLASS_PICTURE, 16, 16, Op::ClassWordRepaint, 0, 2, 0},
    {FN_CLASS_PICTURE, 17, 17, Op::Border, 0, 17, 18},
    {FN_CLASS_PICTURE, 18, 18, Op::Border, 0, 17, 18},
    {FN_CLASS_PICTURE, 19, 19, Op::ClassWordRepaint, 0, 3, 0},
    {FN_CLASS_PICTURE, 20, 20, Op::PictureReload, 0, 4, 0},
    {FN_CLASS_PICTURE, 21, 21, Op::TipText, 0, 6, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 13, 13, Op::Enable, 0, 0, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 14, 14, Op::PictureOwnSize, 0, 0, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 15, 15, Op::PictureName, 0, 1, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 16, 16, Op::ClassWordRepaint, 0, 2, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 17, 17, Op::Border, 0, 17, 18},
    {FN_CLASS_PICTURE_HYPERLINK, 18, 18, Op::Border, 0, 17, 18},
    {FN_CLASS_PICTURE_HYPERLINK, 19, 19, Op::ClassWordRepaint, 0, 3, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 20, 20, Op::PictureReload, 0, 4, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 21, 21, Op::TipText, 0, 6, 0},
    {FN_CLASS_PICTURE_HYPERLINK, 22, 22, Op::PictureLink, 0, 5, 1},
    // check box
    {FN_CLASS_CHECK_BOX, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 24, 24, Op::Text, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 25, 25, Op::Recreate, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 26, 26, Op::Check, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 27, 28, Op::Recreate, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 29, 29, Op::CheckThirdState, 0, 0, 0},
    {FN_CLASS_CHECK_BOX, 31, 31, Op::Recreate, 0, 0, 0},
    // static text and static hyperlink: the text and its look are drawn from the record
    {FN_CLASS_STATIC_TEXT, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 24, 25, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 27, 28, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 30, 30, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_TEXT, 32, 32, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 24, 25, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 27, 28, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 30, 30, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 32, 32, Op::Refill, 0, 0, 0},
    {FN_CLASS_STATIC_HYPERLINK, 33, 33, Op::PictureLink, 0, 5, 0},
    // radio button
    {FN_CLASS_RADIO_BUTTON, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 24, 24, Op::Text, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 25, 25, Op::Check, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 26, 27, Op::Recreate, 0, 0, 0},
    {FN_CLASS_RADIO_BUTTON, 29, 29, Op::Recreate, 0, 0, 0},
    // group box
    {FN_CLASS_GROUP_BOX, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 24, 24, Op::Text, 0, 0, 0},
    {FN_CLASS_GROUP_BOX, 26, 26, Op::Recreate, 0, 0, 0},
    // single-line and multi-line edits
    {FN_CLASS_SINGLE_LINE_EDIT, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 22, 22, Op::TextColour, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 25, 25, Op::Text, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 26, 26, Op::Recreate, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 27, 27, Op::Restyle, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 28, 29, Op::Recreate, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 30, 30, Op::Limit, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 31, 31, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 32, 32, Op::ReadOnly, 0, 1, 0},
    {FN_CLASS_SINGLE_LINE_EDIT, 33, 35, Op::Recreate, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 22, 22, Op::TextColour, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 25, 25, Op::Text, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 26, 28, Op::Recreate, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 29, 30, Op::Restyle, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 31, 32, Op::Recreate, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 33, 33, Op::Limit, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 34, 34, Op::Recreate, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 35, 35, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 36, 36, Op::ReadOnly, 0, 2, 0},
    {FN_CLASS_MULTILINE_EDIT, 37, 38, Op::Recreate, 0, 0, 0},
    {FN_CLASS_MULTILINE_EDIT, 39, 39, Op::ClassWord, 0, 3, 0},
    {FN_CLASS_MULTILINE_EDIT, 40, 40, Op::Recreate, 0, 0, 0},
    // edit mask: the multi-line edit's rows, but its styles 27 to 30 cannot change live
    {FN_CLASS_EDIT_MASK, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 22, 22, Op::TextColour, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 25, 25, Op::Text, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 26, 26, Op::Recreate, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 27, 30, Op::NotSupported, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 31, 32, Op::Recreate, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 33, 33, Op::Limit, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 34, 34, Op::Recreate, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 35, 35, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 36, 36, Op::ReadOnly, 0, 2, 0},
    {FN_CLASS_EDIT_MASK, 37, 38, Op::Recreate, 0, 0, 0},
    {FN_CLASS_EDIT_MASK, 39, 39, Op::ClassWord, 0, 3, 0},
    {FN_CLASS_EDIT_MASK, 40, 40, Op::Recreate, 0, 0, 0},
    // list boxes and drop-down list boxes
    {FN_CLASS_LIST_BOX, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 24, 24, Op::Border, 0, 24, 32},
    {FN_CLASS_LIST_BOX, 25, 25, Op::ListExtent, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 26, 26, Op::Restyle, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 27, 29, Op::Recreate, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 31, 31, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_LIST_BOX, 32, 32, Op::Border, 0, 24, 32},
    {FN_CLASS_LIST_BOX, 33, 35, Op::Recreate, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 12, 19, Op::Font, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 20, 20, Op::Pointer, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 21, 21, Op::TextColour, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 22, 22, Op::BackColour, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 23, 23, Op::Enable, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 24, 24, Op::Border, 0, 24, 32},
    {FN_CLASS_PICTURE_LIST_BOX, 25, 25, Op::ListExtent, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 26, 26, Op::Restyle, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 27, 29, Op::Recreate, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 31, 31, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_PICTURE_LIST_BOX, 32, 32, Op::Border, 0, 24, 32},
    {FN_CLASS_PICTURE_LIST_BOX, 33, 35, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 22, 22, Op::TextColour, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 25, 25, Op::Text, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 26, 27, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 29, 32, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 33, 33, Op::Limit, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 35, 35, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_DROPDOWN_LIST, 36, 37, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 22, 22, Op::TextColour, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 25, 25, Op::Text, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 26, 27, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 29, 32, Op::Recreate, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 33, 33, Op::Limit, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 35, 35, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_DROPDOWN_PICTURE_LIST, 36, 37, Op::Recreate, 0, 0, 0},
    // trackbars: minimum, maximum, position in class-data words 0 to 2
    {FN_CLASS_HTRACKBAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_HTRACKBAR, 13, 14, Op::RangeMessage, 0, 0, TBM_SETRANGE},
    {FN_CLASS_HTRACKBAR, 15, 15, Op::ValueMessage, 0, 2, TBM_SETPOS},
    {FN_CLASS_HTRACKBAR, 16, 16, Op::ValueMessage, 0, 0xFF, TBM_SETTICFREQ},
    {FN_CLASS_HTRACKBAR, 17, 17, Op::ValueMessage, 0, 0xFF, TBM_SETPAGESIZE},
    {FN_CLASS_HTRACKBAR, 18, 18, Op::ValueMessage, 0, 0xFF, TBM_SETLINESIZE},
    {FN_CLASS_HTRACKBAR, 19, 19, Op::TrackbarThumb, 0, 0, TBM_SETTHUMBLENGTH},
    {FN_CLASS_HTRACKBAR, 20, 20, Op::TrackbarSlider, 0, 0, 0},
    {FN_CLASS_HTRACKBAR, 21, 21, Op::TrackbarTicks, 0, 0, 0},
    {FN_CLASS_VTRACKBAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_VTRACKBAR, 13, 14, Op::RangeMessage, 0, 0, TBM_SETRANGE},
    {FN_CLASS_VTRACKBAR, 15, 15, Op::ValueMessage, 0, 2, TBM_SETPOS},
    {FN_CLASS_VTRACKBAR, 16, 16, Op::ValueMessage, 0, 0xFF, TBM_SETTICFREQ},
    {FN_CLASS_VTRACKBAR, 17, 17, Op::ValueMessage, 0, 0xFF, TBM_SETPAGESIZE},
    {FN_CLASS_VTRACKBAR, 18, 18, Op::ValueMessage, 0, 0xFF, TBM_SETLINESIZE},
    {FN_CLASS_VTRACKBAR, 19, 19, Op::TrackbarThumb, 0, 0, TBM_SETTHUMBLENGTH},
    {FN_CLASS_VTRACKBAR, 20, 20, Op::TrackbarSlider, 0, 0, 0},
    {FN_CLASS_VTRACKBAR, 21, 21, Op::TrackbarTicks, 0, 0, 0},
    // progress bars: minimum, maximum, position in class-data words 0 to 2
    {FN_CLASS_HPROGRESS_BAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_HPROGRESS_BAR, 13, 14, Op::RangeMessage, 0, 0, PBM_SETRANGE},
    {FN_CLASS_HPROGRESS_BAR, 15, 15, Op::ValueMessage, 0, 2, PBM_SETPOS},
    {FN_CLASS_HPROGRESS_BAR, 16, 16, Op::ValueMessage, 0, 0xFF, PBM_SETSTEP},
    {FN_CLASS_HPROGRESS_BAR, 17, 17, Op::ProgressSmooth, 0, 0, 0},
    {FN_CLASS_VPROGRESS_BAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_VPROGRESS_BAR, 13, 14, Op::RangeMessage, 0, 0, PBM_SETRANGE},
    {FN_CLASS_VPROGRESS_BAR, 15, 15, Op::ValueMessage, 0, 2, PBM_SETPOS},
    {FN_CLASS_VPROGRESS_BAR, 16, 16, Op::ValueMessage, 0, 0xFF, PBM_SETSTEP},
    {FN_CLASS_VPROGRESS_BAR, 17, 17, Op::ProgressSmooth, 0, 0, 0},
    // scroll bars: minimum, maximum, position in class-data words 1 to 3
    {FN_CLASS_HSCROLL_BAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_HSCROLL_BAR, 13, 13, Op::Recreate, 0, 0, 0},
    {FN_CLASS_HSCROLL_BAR, 14, 15, Op::ScrollRange, 0, 0, 0},
    {FN_CLASS_HSCROLL_BAR, 16, 16, Op::ScrollPosition, 0, 0, 0},
    {FN_CLASS_VSCROLL_BAR, 12, 12, Op::Pointer, 0, 0, 0},
    {FN_CLASS_VSCROLL_BAR, 13, 13, Op::Recreate, 0, 0, 0},
    {FN_CLASS_VSCROLL_BAR, 14, 15, Op::ScrollRange, 0, 0, 0},
    {FN_CLASS_VSCROLL_BAR, 16, 16, Op::ScrollPosition, 0, 0, 0},
    // drawing objects
    {FN_CLASS_LINE, 2, 2, Op::DrawShowHide, 0, 0, 0},
    {FN_CLASS_LINE, 4, 6, Op::DrawRedraw, 0, 0, 0},
    {FN_CLASS_LINE, 7, 8, Op::DrawMove, 0, 0, 0},
    {FN_CLASS_LINE, 9, 10, Op::DrawResize, 0, 0, 0},
    {FN_CLASS_OVAL, 2, 2, Op::DrawShowHide, 0, 0, 0},
    {FN_CLASS_OVAL, 4, 8, Op::DrawRedraw, 0, 0, 0},
    {FN_CLASS_OVAL, 9, 10, Op::DrawMove, 0, 0, 0},
    {FN_CLASS_OVAL, 11, 12, Op::DrawResize, 0, 0, 0},
    {FN_CLASS_RECTANGLE, 2, 2, Op::DrawShowHide, 0, 0, 0},
    {FN_CLASS_RECTANGLE, 4, 8, Op::DrawRedraw, 0, 0, 0},
    {FN_CLASS_RECTANGLE, 9, 10, Op::DrawMove, 0, 0, 0},
    {FN_CLASS_RECTANGLE, 11, 12, Op::DrawResize, 0, 0, 0},
    {FN_CLASS_ROUND_RECTANGLE, 2, 2, Op::DrawShowHide, 0, 0, 0},
    {FN_CLASS_ROUND_RECTANGLE, 4, 8, Op::DrawRedraw, 0, 0, 0},
    {FN_CLASS_ROUND_RECTANGLE, 9, 10, Op::DrawMove, 0, 0, 0},
    {FN_CLASS_ROUND_RECTANGLE, 11, 12, Op::DrawResize, 0, 0, 0},
    {FN_CLASS_ROUND_RECTANGLE, 13, 14, Op::DrawRedraw, 0, 0, 0},
    // tab control: a change of its font resizes its pages; its styles and flags reach it through
    // its flag message; field 37 selects a tab, 34 turned off makes the pages made on demand
    {FN_CLASS_TAB, 12, 12, Op::Enable, 0, 0, 0},
    {FN_CLASS_TAB, 14, 21, Op::TabFont, 0, 0, 0},
    {FN_CLASS_TAB, 22, 22, Op::Pointer, 0, 0, 0},
    {FN_CLASS_TAB, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_TAB, 24, 24, Op::TabStyle, kSetWhenNonZero, 0x0400, 1},
    {FN_CLASS_TAB, 25, 25, Op::TabStyle, kSetWhenNonZero, 0x0200, 1},
    {FN_CLASS_TAB, 26, 26, Op::TabStyle, kSetWhenNonZero, 0x0800, 1},
    {FN_CLASS_TAB, 27, 27, Op::TabStyle, kSetWhenNonZero, 0x1000, 0},
    {FN_CLASS_TAB, 28, 28, Op::TabFlag, kSetWhenNonZero, QWTCS_TOOLTIPS, 0},
    {FN_CLASS_TAB, 29, 29, Op::TabFlag, kSetWhenZero, QWTCS_NOTEXT, 1},
    {FN_CLASS_TAB, 30, 30, Op::TabFlag, kSetWhenZero, QWTCS_NOIMAGES, 1},
    {FN_CLASS_TAB, 31, 31, Op::TabFlag, kSetWhenNonZero, QWTCS_BOLDSELECTED, 1},
    {FN_CLASS_TAB, 32, 32, Op::TabFlag, kSetWhenNonZero, QWTCS_PERPENDICULAR, 1},
    {FN_CLASS_TAB, 33, 33, Op::TabFlag, kSetWhenNonZero, QWTCS_IMAGEAFTER, 1},
    {FN_CLASS_TAB, 34, 34, Op::TabCreateAll, 0, FN_TAB_CREATE_ON_DEMAND, 0},
    {FN_CLASS_TAB, 35, 35, Op::TabPosition, 0, 0, 1},
    {FN_CLASS_TAB, 36, 36, Op::TabAlignment, 0, 0, 1},
    {FN_CLASS_TAB, 37, 37, Op::TabSelect, 0, FN_TAB_SELECTED, 0},
    // user object (its own show/hide, else the standard set); a tab page passes its visibility, enabling, text, tab colours, picture and tip
    // text to its tab
    {FN_CLASS_USER_OBJECT, 2, 2, Op::PageShowHide, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 4, 7, Op::MoveSize, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 8, 8, Op::TabOrder, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 9, 9, Op::DragIcon, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 11, 11, Op::BringToTop, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 12, 12, Op::PageEnable, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 13, 14, Op::Restyle, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 15, 15, Op::Border, 0, 15, 28},
    {FN_CLASS_USER_OBJECT, 18, 18, Op::BackColour, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 19, 19, Op::Pointer, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 20, 21, Op::Recreate, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 23, 23, Op::Recreate, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 24, 27, Op::ScrollRefill, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 28, 28, Op::Border, 0, 15, 28},
    {FN_CLASS_USER_OBJECT, 22, 22, Op::PageText, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 29, 29, Op::PageWord, 0, FN_PAGE_TAB_TEXT_COLOUR, 0},
    {FN_CLASS_USER_OBJECT, 30, 30, Op::PageWord, 0, FN_PAGE_TAB_BACK_COLOUR, 0},
    {FN_CLASS_USER_OBJECT, 31, 31, Op::PagePicture, 0, 0, 0},
    {FN_CLASS_USER_OBJECT, 33, 33, Op::PageTip, 0, 0, 0},
    // rich text: its border on 39, three-dimensional on 42, of the type 41
    {FN_CLASS_RICH_TEXT_EDIT, 38, 38, Op::Enable, 0, 0, 0},
    {FN_CLASS_RICH_TEXT_EDIT, 39, 39, Op::Border, 0, 39, (42 << 8) | 41},
    {FN_CLASS_RICH_TEXT_EDIT, 40, 40, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_RICH_TEXT_EDIT, 41, 42, Op::Border, 0, 39, (42 << 8) | 41},
    // list view: its colours through its own messages, styles set when zero or non-zero, the
    // extended styles in class-data word 18, the sort type (word 16) and the view sorting again
    {FN_CLASS_LIST_VIEW, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 22, 22, Op::ListColour, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 23, 23, Op::ListColour, 0, 0, 1},
    {FN_CLASS_LIST_VIEW, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 25, 25, Op::Border, 0, 25, 27},
    {FN_CLASS_LIST_VIEW, 26, 26, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 27, 27, Op::Border, 0, 25, 27},
    {FN_CLASS_LIST_VIEW, 28, 28, Op::StyleBits, kSetWhenNonZero, 0x0100, 0},
    {FN_CLASS_LIST_VIEW, 29, 29, Op::StyleBits, kSetWhenZero, 0x8000, 0},
    {FN_CLASS_LIST_VIEW, 30, 30, Op::ClassWord, 0, 0, 0},
    {FN_CLASS_LIST_VIEW, 31, 31, Op::StyleBits, kSetWhenNonZero, 0x0200, 0},
    {FN_CLASS_LIST_VIEW, 32, 32, Op::StyleBits, kSetWhenZero, 0x0004, 0},
    {FN_CLASS_LIST_VIEW, 33, 33, Op::ClassWord, 0, 1, 0},
    {FN_CLASS_LIST_VIEW, 34, 34, Op::StyleBits, kSetWhenZero, 0x4000, 0},
    {FN_CLASS_LIST_VIEW, 35, 35, Op::StyleBits, kSetWhenZero, 0x0080, 0},
    {FN_CLASS_LIST_VIEW, 36, 36, Op::StyleBits, kSetWhenZero, 0x2000, 0},
    {FN_CLASS_LIST_VIEW, 37, 37, Op::StyleBits, kSetWhenZero, 0x0008, 0},
    {FN_CLASS_LIST_VIEW, 38, 38, Op::ListExStyle, 0, 0x0004, 0},
    {FN_CLASS_LIST_VIEW, 39, 39, Op::ListExStyle, 0, 0x0008, 1},
    {FN_CLASS_LIST_VIEW, 40, 40, Op::ListExStyle, 0, 0x0040, 1},
    {FN_CLASS_LIST_VIEW, 41, 41, Op::ListExStyle, 0, 0x0080, 1},
    {FN_CLASS_LIST_VIEW, 42, 42, Op::ListExStyle, 0, 0x0001, 0},
    {FN_CLASS_LIST_VIEW, 43, 43, Op::ListExStyle, 0, 0x0010, 0},
    {FN_CLASS_LIST_VIEW, 44, 44, Op::ListExStyle, 0, 0x0020, 0},
    {FN_CLASS_LIST_VIEW, 45, 45, Op::ListExStyle, 0, 0x1000, 1},
    {FN_CLASS_LIST_VIEW, 46, 46, Op::ListExStyle, 0, 0x0800, 1},
    {FN_CLASS_LIST_VIEW, 47, 47, Op::ListSort, 0, 16, 0},
    {FN_CLASS_LIST_VIEW, 48, 48, Op::ListViewMode, 0, 0, 0},
    // tree view: its colours through its own messages, the indent in units across, styles set
    // when zero or non-zero, word 1, and the sort type (word 10) sorting the whole tree again
    {FN_CLASS_TREE_VIEW, 13, 20, Op::Font, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 21, 21, Op::Pointer, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 22, 22, Op::TreeColour, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 23, 23, Op::TreeColour, 0, 0, 1},
    {FN_CLASS_TREE_VIEW, 24, 24, Op::Enable, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 25, 25, Op::Border, 0, 25, 27},
    {FN_CLASS_TREE_VIEW, 26, 26, Op::StoreAccelerator, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 27, 27, Op::Border, 0, 25, 27},
    {FN_CLASS_TREE_VIEW, 28, 28, Op::TreeIndent, 0, 0, 0},
    {FN_CLASS_TREE_VIEW, 29, 29, Op::StyleBits, kSetWhenNonZero, 0x0008, 0},
    {FN_CLASS_TREE_VIEW, 30, 30, Op::ClassWord, 0, 1, 0},
    {FN_CLASS_TREE_VIEW, 31, 31, Op::StyleBits, kSetWhenNonZero, 0x0001, 0},
    {FN_CLASS_TREE_VIEW, 32, 32, Op::StyleBits, kSetWhenNonZero, 0x0002, 0},
    {FN_CLASS_TREE_VIEW, 33, 33, Op::StyleBits, kSetWhenNonZero, 0x0004, 0},
    {FN_CLASS_TREE_VIEW, 34, 34, Op::StyleBits, kSetWhenNonZero, 0x0010, 0},
    {FN_CLASS_TREE_VIEW, 35, 35, Op::StyleBits, kSetWhenZero, 0x0020, 0},
    {FN_CLASS_TREE_VIEW, 36, 36, Op::StyleBits, kSetWhenZero, 0x0080, 0},
    {FN_CLASS_TREE_VIEW, 37, 37, Op::TreeCheckBoxes, kSetWhenNonZero, 0x0100, 0},
    {FN_CLASS_TREE_VIEW, 38, 38, Op::StyleBits, kSetWhenNonZero, 0x0200, 0},
    {FN_CLASS_TREE_VIEW, 39, 39, Op::StyleBits, kSetWhenNonZero, 0x1000, 0},
    {FN_CLASS_TREE_VIEW, 40, 40, Op::StyleBits, kSetWhenNonZero, 0x0400, 0},
    {FN_CLASS_TREE_VIEW, 41, 41, Op::TreeSort, 0, 10, 0},
    // grid control: its window's styles from the fields, its title, a new definition re-creates
    // it, its border (on 22, three-dimensional 21, of the type 26), its icon
    {FN_CLASS_GRID_CONTROL, 12, 12, Op::Enable, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 13, 13, Op::Restyle, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 14, 14, Op::Text, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 15, 15, Op::Recreate, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 16, 20, Op::Restyle, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 21, 22, Op::Border, 0, 22, 26 | (21 << 8)},
    {FN_CLASS_GRID_CONTROL, 23, 23, Op::WindowIcon, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 24, 25, Op::Restyle, 0, 0, 0},
    {FN_CLASS_GRID_CONTROL, 26, 26, Op::Border, 0, 22, 26 | (21 << 8)},
    {FN_CLASS_GRID_CONTROL, 28, 28, Op::Restyle, 0, 0, 0},
    // window
    {FN_CLASS_WINDOW, 2, 2, Op::ShowHide, 0, 0, 0},
    {FN_CLASS_WINDOW, 4, 7, Op::WindowMoveSize, 0, 0, 0},
    {FN_CLASS_WINDOW, 8, 8, Op::Enable, 0, 0, 0},
    {FN_CLASS_WINDOW, 10, 10, Op::Text, 0, 0, 0},
    {FN_CLASS_WINDOW, 11, 11, Op::WindowMenuName, 0, 0, 0},
    {FN_CLASS_WINDOW, 12, 12, Op::NotSupported, 0, 0, 0},
    {FN_CLASS_WINDOW, 13, 15, Op::Restyle, 0, 0, 0},
    {FN_CLASS_WINDOW, 18, 19, Op::Restyle, 0, 0, 0},
    {FN_CLASS_WINDOW, 37, 38, Op::Restyle, 0, 0, 0},
    {FN_CLASS_WINDOW, 39, 39, Op::ExStyleBits, kSetWhenNonZero, 0x0200, 0},
    {FN_CLASS_WINDOW, 40, 40, Op::ExStyleBits, kSetWhenNonZero, 0x0188, 0},
    {FN_CLASS_WINDOW, 41, 41, Op::ExStyleBits, kSetWhenNonZero, 0x0400, 0},
    {FN_CLASS_WINDOW, 42, 42, Op::WindowCentre, 0, 0, 0},
    {FN_CLASS_WINDOW, 16, 16, Op::StyleBits, kSetWhenNonZero, WS_HSCROLL, 0},
    {FN_CLASS_WINDOW, 17, 17, Op::StyleBits, kSetWhenNonZero, WS_VSCROLL, 0},
    {FN_CLASS_WINDOW, 21, 21, Op::WindowState, 0, 0, 0},
    {FN_CLASS_WINDOW, 23, 23, Op::BackColour, 0, 0, 0},
    {FN_CLASS_WINDOW, 24, 24, Op::WindowIcon, 0, 0, 0},
    {FN_CLASS_WINDOW, 25, 25, Op::Pointer, 0, 0, 0},
    {FN_CLASS_WINDOW, 26, 29, Op::ScrollRefill, 0, 0, 0},
    {FN_CLASS_WINDOW, 30, 30, Op::BringToTop, 0, 0, 0},
    // bar 1 of the window's menu: shown, its side, its floating rectangle
    {FN_CLASS_WINDOW, 31, 31, Op::ToolbarShow, 0, 0, 0},
    {FN_CLASS_WINDOW, 32, 32, Op::ToolbarMove, 0, 0, 0},
    {FN_CLASS_WINDOW, 33, 36, Op::ToolbarFloat, 0, 0, 0},
    // MDI client: no standard set; its bottom offset (9) cannot change live
    {FN_CLASS_MDI_CLIENT, 2, 2, Op::ShowHide, 0, 0, 0},
    {FN_CLASS_MDI_CLIENT, 4, 7, Op::MoveSize, 0, 0, 0},
    {FN_CLASS_MDI_CLIENT, 8, 8, Op::BackColour, 0, 0, 0},
    {FN_CLASS_MDI_CLIENT, 9, 9, Op::NotSupported, 0, 0, 0},
    {FN_CLASS_MDI_CLIENT, 10, 10, Op::BringToTop, 0, 0, 0},
    // the running application: the toolbars' modes and titles of every frame, the DDE time-out
    {FN_APPLICATION_CLASS, 1, 1, Op::ToolbarText, 0, 0, 0},
    {FN_APPLICATION_CLASS, 2, 2, Op::ToolbarTips, 0, 0, 0},
    {FN_APPLICATION_CLASS, 3, 3, Op::ToolbarTitle, 0, 1, 0},
    {FN_APPLICATION_CLASS, 4, 4, Op::ToolbarTitle, 0, 0, 0},
    {FN_APPLICATION_CLASS, 9, 9, Op::DdeTimeout, 0, 0, 0},
    // menus, through the item's record; the item's toolbar button follows its toolbar fields
    {FN_CLASS_MENU, 2, 2, Op::MenuVisible, 0, 0, 0},
    {FN_CLASS_MENU, 4, 4, Op::MenuText, 0, 0, 0},
    {FN_CLASS_MENU, 5, 5, Op::MenuEnable, 0, 0, 0},
    {FN_CLASS_MENU, 6, 6, Op::MenuCheck, 0, 0, 0},
    {FN_CLASS_MENU, 7, 7, Op::MenuDefault, 0, 0, 0},
    {FN_CLASS_MENU, 12, 19, Op::ToolbarSync, 0, 0, 0},
    {FN_CLASS_MENU, 23, 23, Op::ToolbarSync, 0, 0, 0},
    {FN_CLASS_MENU, 25, 25, Op::ToolbarSync, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 2, 2, Op::MenuVisible, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 4, 4, Op::MenuText, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 5, 5, Op::MenuEnable, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 6, 6, Op::MenuCheck, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 7, 7, Op::MenuDefault, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 12, 19, Op::ToolbarSync, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 23, 23, Op::ToolbarSync, 0, 0, 0},
    {FN_CLASS_MENU_CASCADE, 25, 25, Op::ToolbarSync, 0, 0, 0},
};

// The classes that fall back to the kStandardSet rows for a field they do not list themselves.
// Their own rows start at field 12 or later and the standard rows end at 11, so the two sets never
// compete today. Windows, the MDI client, user objects, drawing objects, menus and the application
// are left out because their low fields mean other things: with the fallback, a menu's unlisted
// field 8 would run TabOrder and the application's field 5 would run MoveSize. A new control class
// needs an entry here as well as its rows in kRows, or its fields 2 to 11 find nothing.
constexpr unsigned short kStandardClasses[] = {
    FN_CLASS_COMMAND_BUTTON, FN_CLASS_CHECK_BOX,        FN_CLASS_STATIC_TEXT,      FN_CLASS_STATIC_HYPERLINK,
    FN_CLASS_RADIO_BUTTON,   FN_CLASS_GROUP_BOX,        FN_CLASS_SINGLE_LINE_EDIT, FN_CLASS_MULTILINE_EDIT,
    FN_CLASS_LIST_BOX,       FN_CLASS_PICTURE_LIST_BOX, FN_CLASS_DROPDOWN_LIST,    FN_CLASS_DROPDOWN_PICTURE_LIST,
    FN_CLASS_HTRACKBAR,      FN_CLASS_VTRACKBAR,        FN_CLASS_HPROGRESS_BAR,    FN_CLASS_VPROGRESS_BAR,
    FN_CLASS_HSCROLL_BAR,    FN_CLASS_VSCROLL_BAR,      FN_CLASS_TAB,              FN_CLASS_RICH_TEXT_EDIT,
    FN_CLASS_PICTURE_BUTTON, FN_CLASS_PICTURE,          FN_CLASS_PICTURE_HYPERLINK, FN_CLASS_EDIT_MASK,
    FN_CLASS_LIST_VIEW,      FN_CLASS_TREE_VIEW,        FN_CLASS_GRID_CONTROL,     FN_CLASS_GRAPH};

// Builds the operation names from the QW_PROPERTY_OPERATIONS list: the helper macro turns an entry
// into its own spelling as a string literal plus a comma, so an entry Font becomes "Font". The
// array is indexed by the numeric value of a PropertyOp, which means that list order and
// enumerator order have to agree. The helper macro is undefined straight after use, so its name
// can be defined again with another expansion. To name a new operation, extend the list and not
// this array.
constexpr const char* kOpNames[] = {
#define QW_PROPERTY_OP(name) #name,
    QW_PROPERTY_OPERATIONS(QW_PROPERTY_OP)
#undef QW_PROPERTY_OP
};
// Ties the length of the name array to PropertyOp::Count at compile time. property_op_name checks
// its argument against Count and not against the array, so this equality is what keeps its index
// inside kOpNames. Count itself gets no name: with Count equal to n, the valid indexes are 0 to n
// - 1. Only the number of names is compared; two names in swapped positions would still compile
// and would be reported for each other's operation.
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<size_t>(PropertyOp::Count),
              "one name per operation");

// Looks a field up under exactly one class code and knows nothing of the fallback; property_row
// calls it once with the real class and, if need be, again with kStandardSet as the code. The
// result points into kRows, which has static storage, so it stays valid for the whole run and must
// not be freed. Field 0 finds nothing under any code, as the lowest field in the table is 1, the
// application's. Callers that want the effective operation of a class should go through
// property_row, or the standard fields of a control will seem to be missing.
const PropertyRow* find(unsigned short class_code, unsigned long field)
{
    // A linear scan from the top, so rows need no sorting and a class's rows may stand in any
    // order, as the user object's row for 22 after 28 shows. The loop variable has to stay a
    // reference: its address is returned, and the address of a copy would dangle once the loop
    // ends. Both ends of the range count. For a check box, field 19 still matches the Font row 12
    // to 19, while 20 passes it and stops at the Pointer row, where first and last are both 20.
    for (const PropertyRow& row : kRows)
        if (row.class_code == class_code && field >= row.first && field <= row.last)
            return &row;
    // Null covers two cases alike: a class code with no rows, and a known class whose ranges leave
    // the field out, such as the tab control's 13, which lies between its rows for 12 and for 14
    // to 21. On property_row's first lookup it opens the way to the standard set; on the second it
    // is the final answer.
    return nullptr;
}

}  // namespace

// Hands out the whole table for callers that walk it instead of asking for one field. The count is
// in rows, not bytes, and is worked out from the array, so it follows when rows are added. The
// pointer passed in must be valid, because it is written without a test. A walker sees the raw
// rows: the standard set appears once under kStandardSet and is not repeated for the classes that
// take it. To learn what a given class really does with a field, combine the rows with
// takes_standard_set or ask property_row.
const PropertyRow* property_rows(size_t* count)
{
    *count = sizeof kRows / sizeof kRows[0];
    // The array decays to a pointer to its first row, and the caller can read from there up to the
    // count just stored. The rows are constant and shared with the lookups below, so nothing is
    // copied and the caller owns nothing.
    return kRows;
}

// Tells whether a class inherits the kStandardSet rows. Membership is decided by the list alone
// and not by what a class has in kRows: user objects spell out rows for 2, 4 to 7, 8, 9 and 11
// themselves, with PageShowHide in place of ShowHide on 2, and still answer false here. The
// parameter is an unsigned short, so a wider class word passed in is cut to its low 16 bits, the
// same part that is_window_record compares.
bool takes_standard_set(unsigned short class_code)
{
    // The position of a class in the list has no meaning, and a class entered twice would change
    // nothing, since the first equal code settles the answer.
    for (unsigned short code : kStandardClasses)
        if (code == class_code)
            return true;
    // Codes that the list does not name, unknown ones included, end here. For property_row this
    // means that the class's own rows are the only source: a window's field 9, which has no window
    // row, finds nothing and does not turn into the standard DragIcon.
    return false;
}

// Gives the row that governs an assignment to a field of a class, or null when the assignment has
// no effect on the window. The class's own rows come first and the standard set second. For a
// command button, field 15 hits its own Font row; field 5 has no row there, so the standard row 4
// to 7 answers with MoveSize; field 3 is in neither and gives null. Null differs from a row with
// NotSupported, such as the edit mask's 27 to 30: there a row exists and the caller receives an
// operation to handle.
const PropertyRow* property_row(unsigned short class_code, unsigned long field)
{
    // The order of the two lookups lets a class override a standard field: a control that needs
    // its own handling of field 2 gets it from a row under its class code, without leaving
    // kStandardClasses. Asking the standard set first would hide such a row.
    if (const PropertyRow* row = find(class_code, field))
        return row;
    // A row found here carries kStandardSet in class_code and not the class that was asked for, so
    // a caller that needs the class must keep its own value. A listed class can still end with
    // null: rich text has rows only for 38 to 42, and its field 13 is outside the standard ranges
    // too. Such a miss walks the table twice from top to bottom, while a standard hit stops within
    // the first five rows.
    return takes_standard_set(class_code) ? find(kStandardSet, field) : nullptr;
}

// Turns an operation into its spelling in the operation list, for use as text. The string is a
// literal with static storage, so it can be kept and must not be freed. A value outside the list
// gives null and not a placeholder text, so callers have to test the result before they print or
// compare it.
const char* property_op_name(PropertyOp op)
{
    // Comparing as size_t makes one test cover both ends: a negative value cast into the enum
    // would become a very large number and fail it just like one that is too high. The test is
    // strict, so Count, which is one past the last name, also gives null. The array is read only
    // after the test has passed.
    return static_cast<size_t>(op) < static_cast<size_t>(PropertyOp::Count) ? kOpNames[static_cast<size_t>(op)]
                                                                            : nullptr;
}

}  // namespace qw::windows
