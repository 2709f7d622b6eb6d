// The builder's vtable mirror: computes each class's vtable as the runtime's vtable build does
// after a group is read, so that the ids the builder writes (prototype vtable ids, the class
// record's row counts, the event map) are those the loader will find, and a prototype that must
// sit on a fixed id (ClassBuilder::vtable) fails the build when it would land elsewhere.
//
// Rules: a class's vtable starts as a copy of its Super's rows, event map and row counts; each own
// prototype, in declaration order, takes the slot of the first row from the root down with the
// same name and kind (functions also with the same argument types; events by name alone), or
// else the next new slot, counted as a function or an event row. An event with a system event id
// joins the event map in ascending order of id unless the id is there already.
//
// The same pass builds each class's instance image (the Super's nodes, then one null node per own
// field; an array field's node refers to its definition, which every class's image carries in
// its own group) and points each own field's lookup entry at its index in the image.
#ifndef QW_TESTS_SUPPORT_QWLIB_VTABLE_H
#define QW_TESTS_SUPPORT_QWLIB_VTABLE_H

#include "tests/support/qwlib/types_model.h"

namespace qwlib {

struct VtableRow {
    std::string name;  // with "+" for events
    bool event = false;
    std::string args;  // the argument types, for matching functions
    uint16_t class_id = kNoClass;  // the class whose prototype fills the row last
};

struct ClassLayout {
    std::vector<VtableRow> rows;
    std::vector<std::pair<uint16_t, uint16_t>> event_map;
    uint16_t functions = 0, events = 0;
    std::vector<std::array<uint16_t, 4>> image;
    std::vector<Bytes> image_arraydefs;    // by image index, empty for fields that are no arrays
    std::vector<std::string> field_names;  // by image index
};

// Assigns vtable ids, row counts, event maps and instance images to every class of `t`. Supers are
// looked up in `t` itself and, for ids of the system space (0x4000), in `system`. Throws
// std::runtime_error naming the class and prototype when a required vtable id is missed, a Super
// cannot be found, or Supers loop.
void assign_vtables(Typedef& t, const Typedef* system = nullptr);

// The layout of one class after assign_vtables (of `t` or `system` by its id space).
ClassLayout class_layout(const Typedef& t, uint16_t class_id, const Typedef* system = nullptr);

}  // namespace qwlib

#endif
