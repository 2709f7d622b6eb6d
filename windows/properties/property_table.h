/* The property updates by class as data: one row per (system class, field or field range) with
 * the shared operation it runs and that operation's operands. The standard set of the control
 * classes (show/hide, move/size, tab order, drag icon, bring to top) is one shared block, taken by
 * every class marked for it. Inside windows/ only. */
#ifndef QW_WINDOWS_PROPERTIES_PROPERTY_TABLE_H
#define QW_WINDOWS_PROPERTIES_PROPERTY_TABLE_H

#include <windows.h>

#include <stddef.h>

namespace qw::windows {

/* The shared operations, each written once (property_updates.cpp). */
// clang-format off
#define QW_PROPERTY_OPERATIONS(X)                                                                  \
    X(ShowHide) X(MoveSize) X(TabOrder) X(DragIcon) X(BringToTop) X(Font) X(Pointer) X(Enable)     \
    X(Text) X(TextColour) X(BackColour) X(Refill) X(Check) X(CheckThirdState) X(CancelButton)      \
    X(DefaultButton) X(StyleBits) X(NotSupported) X(WindowMoveSize) X(MenuVisible) X(MenuText)    \
    X(MenuEnable) X(MenuCheck) X(Limit) X(ReadOnly) X(StoreAccelerator) X(RangeMessage)          \
    X(ValueMessage) X(ScrollRange) X(ScrollPosition) X(DrawShowHide) X(DrawRedraw) X(DrawMove)    \
    X(DrawResize) X(WindowMenuName) X(WindowState) X(TabFont) X(TabCreateAll) X(TabSelect)       \
    X(PageShowHide) X(PageEnable) X(PageText) X(PageWord) X(PagePicture) X(PageTip) X(TabStyle)      \
    X(TabFlag) X(TabPosition) X(TabAlignment) X(Restyle) X(Border) X(ExStyleBits) X(Recreate)      \
    X(ProgressSmooth) X(ListExtent) X(TipText) X(TrackbarThumb) X(TrackbarSlider) X(TrackbarTicks) \
    X(ScrollRefill) X(WindowIcon) X(WindowCentre) X(MenuDefault) X(ClassWord)       \
    X(PictureOwnSize) X(PictureName) X(PictureReload) X(ClassWordRepaint) X(PictureLink)            \
    X(ButtonAlignment) X(ButtonText) X(ToolbarShow) X(ToolbarMove) X(ToolbarFloat) X(ToolbarSync)  \
    X(ToolbarText) X(ToolbarTips) X(ToolbarTitle) X(DdeTimeout) X(ListColour) X(ListExStyle)     \
    X(ListSort) X(ListViewMode) X(TreeColour) X(TreeIndent) X(TreeSort)   \
    X(TreeCheckBoxes) X(Graph) X(OleShowHide) X(OleWord) X(OleObject) X(MaskAutoskip) X(MaskSpin)
// clang-format on

enum class PropertyOp : unsigned char {
#define QW_PROPERTY_OP(name) name,
    QW_PROPERTY_OPERATIONS(QW_PROPERTY_OP)
#undef QW_PROPERTY_OP
        Count
};

/* Style-bit rows: the bits are set when the field is non-zero, or when it is zero. */
enum : unsigned char { kSetWhenNonZero = 0, kSetWhenZero = 1 };

struct PropertyRow {
    unsigned short class_code;  /* kStandardSet for the shared block */
    unsigned short first, last; /* the field range */
    PropertyOp op;
    unsigned char when;    /* style bits: kSetWhenNonZero or kSetWhenZero */
    unsigned long operand; /* style bits: the mask; read-only, value, tip, page-word and OLE word
                            * rows: the class-data word (0xFF none); border rows: the on field (0 none) */
    unsigned long operand2; /* range and value rows: the message; tab style and flag rows: 1 when
                             * the pages are resized after the style message; border rows: the
                             * type field, with the three-dimensional field (0 none) << 8; list and
                             * tree colour rows: 1 for the background; list extended-style rows: 1
                             * when the control is repainted; OLE word rows: the largest value
                             * (0: any; a value outside 0 to it is written back 0) */
};

constexpr unsigned short kStandardSet = 0;

/* The whole table, and the classes that take the standard set. */
const PropertyRow* property_rows(size_t* count);
bool takes_standard_set(unsigned short class_code);
/* The row of a (class, field), the class's own rows first, then the standard set; null: the
 * field does nothing on the window. */
const PropertyRow* property_row(unsigned short class_code, unsigned long field);
/* The operation's name (tests). */
const char* property_op_name(PropertyOp op);

}  // namespace qw::windows

#endif
