// The typed arguments of a system event, built from a message's word and long parameters by the
// event's argument pattern, and what goes back to the message's memory after the event (texts and
// rectangles passed by reference). Inside the window layer only.
// Relies on the interpreter's value nodes and reference packs, and on the layer's hook rows for
// the units conversion and the list, tree and tab helpers.
#ifndef QW_WINDOWS_EVENTS_ARGUMENTS_H
#define QW_WINDOWS_EVENTS_ARGUMENTS_H

#include <windows.h>

#include <array>

#include "interpreter/interpreter.h"
#include "windows/windowlayer.h"

struct CTLDATA;

namespace qw::windows {

constexpr unsigned long kMaxEventArguments = 6;
// Conversion modes of the units conversion (FN_ConvertUnits) from pixels.
enum : long { kPixelsToUnitsX = 1, kPixelsToUnitsY = 2 };

// The argument pattern of each system event (FN_EvtPattern), read in place at every event.
extern const std::array<unsigned char, FN_SYSEVT_COUNT> event_patterns;
inline long event_pattern(long id) { return id >= 0 && id < FN_SYSEVT_COUNT ? event_patterns[id] : 0; }

// The position scale the position row last answered for a units row, kept (null before): the row
// is asked again only for another units row, or while its answer is null.
extern const FN_POSITION_SCALE* volatile learnt_position_scale;
const FN_POSITION_SCALE* asked_position_scale(const FN_LAYER_HOOKS& hooks, long (*convert)(long, long));

// A message's position (x pixels in the low word, y in the high) in units, x first, as the filled
// units row answers modes 1 and 2: by the scale the position row gives for that row, else the units
// row called for x, then for y. Inline: every event with a position converts it.
inline void position_units(const FN_LAYER_HOOKS& hooks, unsigned long position, long* units)
{
    const auto convert = hooks.convert_units;
    const long x = static_cast<short>(position & 0xFFFF), y = static_cast<short>(position >> 16);
    const FN_POSITION_SCALE* scale = learnt_position_scale;
    if (!scale || scale->convert != convert || !hooks.position_scale)
        scale = asked_position_scale(hooks, convert);
    if (scale) {
        units[0] = fn_axis_units(x, scale->across);
        units[1] = fn_axis_units(y, scale->down);
        return;
    }
    units[0] = convert(x, kPixelsToUnitsX);
    units[1] = convert(y, kPixelsToUnitsY);
}

class EventArguments {
public:
    // Builds the arguments of the event for the object's window or control record (may be null).
    // Inline, as the release: every event makes one, mostly of plain values that hold nothing. The
    // mouse events' patterns (the flags and the position, the position alone) are built here.
    EventArguments(obthis* s, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id)
        : s_(s), control_(control), w_(wparam), l_(lparam), id_(event_id), pattern_(event_pattern(event_id))
    {
        if (pattern_ == kFlagsAndPosition) {
            add32(OT_TYPE_ULONG, static_cast<unsigned long>(wparam));
            add_position(static_cast<unsigned long>(lparam));
        } else if (pattern_ == kPosition) {
            add_position(static_cast<unsigned long>(lparam));
        } else {
            build(pattern_);
        }
    }
    ~EventArguments()
    {
        if (held_object_ || first_reference_ < kMaxEventArguments)
            release();
    }
    // Whether the event's arguments are built here, calling nothing but the units rows.
    static bool built_in_place(long event_id)
    {
        const long pattern = event_pattern(event_id);
        return pattern == kFlagsAndPosition || pattern == kPosition;
    }
    EventArguments(const EventArguments&) = delete;
    EventArguments& operator=(const EventArguments&) = delete;

    OT_DATA_NODE* nodes() { return count_ ? nodes_ : nullptr; }
    unsigned long count() const { return count_; }
    // After the event: the by-reference values written back where the memory allows it.
    void copy_back()
    {
        if (first_reference_ < kMaxEventArguments)
            copy_back_references();
    }

private:
    enum : long { kFlagsAndPosition = 27, kPosition = 28 };
    void release();
    void copy_back_references();
    void add16(unsigned short type, unsigned long value)
    {
        if (count_ < kMaxEventArguments)
            nodes_[count_++] = {value & 0xFFFF, static_cast<unsigned short>(OT_FLAGS_INLINE16), type};
    }
    void add32(unsigned short type, unsigned long value)
    {
        if (count_ < kMaxEventArguments)
            nodes_[count_++] = {value, static_cast<unsigned short>(OT_FLAGS_INLINE32), type};
    }
    void add_null(unsigned short type)
    {
        if (count_ < kMaxEventArguments)
            nodes_[count_++] = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), type};
    }
    void add_text(const char* text);  // null: a null string
    // The long parameter's two coordinates (x in the low word), in units.
    void add_position(unsigned long l)
    {
        const FN_LAYER_HOOKS& hooks = fn_layer_hooks();
        const auto convert = hooks.convert_units;
        if (!convert) {
            add_null(OT_TYPE_INT);
            add_null(OT_TYPE_INT);
            return;
        }
        long units[2];
        position_units(hooks, l, units);
        add16(OT_TYPE_INT, static_cast<unsigned long>(units[0]));
        add16(OT_TYPE_INT, static_cast<unsigned long>(units[1]));
    }
    void add_by_reference(const OT_DATA_NODE& value);
    void add_rectangle(const RECT* rect, bool by_reference);
    void add_key(unsigned short key, unsigned short type);
    void build(long pattern);
    void build_list_view(const NMHDR* header);
    void build_tree_view(const NMHDR* header);
    void build_tab(const NMHDR* header);
    void build_rich_text();
    void build_drag();
    void build_grid();
    void add_grid_object(unsigned long object);
    void add_grid_text(unsigned long text);

    obthis* s_;
    CTLDATA* control_;
    WPARAM w_;
    LPARAM l_;
    long id_;
    long pattern_;
    // Only the first count_ nodes are made: most events fire with two or three plain values, and
    // clearing the rest would cost more than building them.
    OT_DATA_NODE nodes_[kMaxEventArguments];
    unsigned long count_ = 0;
    // By-reference arguments: the variables the packs point at, and the packs (both cleared with
    // the first of them).
    OT_DATA_NODE held_[kMaxEventArguments];
    OT_REFPAK* packs_[kMaxEventArguments];
    unsigned long first_reference_ = kMaxEventArguments;
    // The grid's drag object, held by a counted reference while the event runs.
    OB_RTINST* held_object_ = nullptr;
};

// Memory of another party (a message's pointer) tested before use.
bool readable(const void* p, size_t size);
bool writable(void* p, size_t size);
// The length of the zero-ended text at p when all of it is readable, else -1.
long readable_text_length(const char* p);

}  // namespace qw::windows

#endif
