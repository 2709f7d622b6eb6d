// The vtable mirror and instance images of the builder (see vtable.h), computed from the model.
#include "tests/support/qwlib/vtable.h"

#include <algorithm>
#include <stdexcept>

namespace qwlib {
namespace {

// Works out each class's vtable rows, event map and instance image by walking up to the root Super
// and laying each class's declarations over the result on the way back down. assign_vtables does
// this for the classes in the group's slots and stores the results in their bodies, while
// class_layout hands back one layout and changes nothing. Both use Mirror, which finds classes by
// id in the group or in the system group.
std::string arg_key(const Proto& p)
{
    std::string key;
    // Types 1 and 12 without flags give "1/0;12/0;"; the separators keep them apart from 11 and 2.
    // No arguments give an empty key.
    for (const Arg& a : p.args)
        key += std::to_string(a.type) + "/" + std::to_string(a.flags) + ";";
    return key;
}

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The size check above keeps b[i] in range. tolower is undefined for negative char values,
    // hence the casts.
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A field's node in the image: null, with the storage style strings, blobs and objects have.
std::array<uint16_t, 4> null_node(uint16_t type)
{
    uint16_t flags = 0x0001;
    if (type & 0xC000)
        flags = 0x0D01;
    else if (type == 6 || type == 11)
        flags = 0x0C01;
    else if (type == 5)
        flags = 0x0C3F;  // a decimal without declared places: assignments keep every digit
    return {0, 0, flags, type};
}

// Keeps a reference and a pointer to the groups, not copies, so both must outlive it. Nothing is
// cached: each layout is computed anew.
class Mirror {
public:
    Mirror(const Typedef& t, const Typedef* system) : t_(t), system_(system) {}

    const TypeSlot* slot_of(uint16_t id) const
    {
        // Ids of the system space are the system type group's, unless `t` is that group.
        const Typedef* where = (id & 0xC000) == 0x4000 && !holds_system_ids(t_) ? system_ : &t_;
        // The low 14 bits are the slot and the top two the id space: 0x4003 is slot 3 of the
        // system space.
        const size_t slot = id & 0x3FFF;
        if (!where || slot >= where->slots.size())
            return nullptr;
        const TypeSlot& s = where->slots[slot];
        // Comparing the whole id rejects one that has the right slot number but another space,
        // such as 0xC003 where the slot holds 0x8003.
        return s.present && s.kind == kSlotClass && s.class_id == id ? &s : nullptr;
    }

    static bool holds_system_ids(const Typedef& t)
    {
        // The first slot speaks for the whole group; an empty group does not count as the system
        // one.
        return !t.slots.empty() && (t.slots[0].class_id & 0xC000) == 0x4000;
    }

    // The layout of a class: its Super's, then its own prototypes and fields laid over it.
    ClassLayout layout(uint16_t id, int depth = 0) const
    {
        const TypeSlot* s = slot_of(id);
        if (!s)
            throw std::runtime_error("class 0x" + hex(id) + " is not a class of the model");
        // The class asked for is depth 0, so a chain of 65 classes passes and a loop ends here
        // instead of exhausting the stack.
        if (depth > 64)
            throw std::runtime_error("the Supers of " + s->name + " loop");
        ClassLayout l;
        if (s->super_id != kNoClass) {
            // Checked before the recursion so that the message can name the class with the missing
            // Super.
            if (!slot_of(s->super_id))
                throw std::runtime_error("the Super 0x" + hex(s->super_id) + " of " + s->name + " is not in the model");
            l = layout(s->super_id, depth + 1);
        }
        for (const Proto& p : s->body.protos) {
            const bool event = (p.flags & 0x0100) != 0;
            const std::string key = event ? "" : arg_key(p);
            // Over Super rows a, b, own prototypes b and c land on 1 and 2. Rows added earlier in
            // this loop are searched too, so a repeated prototype shares its row.
            size_t at = 0;
            while (at < l.rows.size() &&
                   !(l.rows[at].event == event && same_name(l.rows[at].name, p.name) && l.rows[at].args == key))
                ++at;
            if (at == l.rows.size()) {
                l.rows.push_back({p.name, event, key, id});
                ++(event ? l.events : l.functions);
            } else {
                // An override changes only the owner; position, name and counts stay, so ids known
                // from the Super remain valid.
                l.rows[at].class_id = id;
            }
            // Here `at` is the row's index in both cases, as a new row was appended at the old
            // size.
            if (p.required_vtable != kNoVtable && p.required_vtable != at)
                throw std::runtime_error(s->name + "." + p.name + " lands on vtable id " + std::to_string(at) +
                                         ", not " + std::to_string(p.required_vtable));
            if (event && p.event_id != kNoEvent) {
                auto pos = std::lower_bound(l.event_map.begin(), l.event_map.end(), std::make_pair(p.event_id, uint16_t(0)),
                                            [](auto& a, auto& b) { return a.first < b.first; });
                // An id already mapped keeps its earlier row, even when an event of another name
                // brings it again. Inserting at the lower bound keeps the map sorted for the next
                // search.
                if (pos == l.event_map.end() || pos->first != p.event_id)
                    l.event_map.insert(pos, {p.event_id, static_cast<uint16_t>(at)});
            }
        }
        l.image_arraydefs.resize(l.image.size());
        for (size_t i = 0; i < s->body.fields.entries.size(); ++i) {
            const LookupEntry& f = s->body.fields.entries[i];
            if (f.decl & (kDeclIndirectField | kDeclConstantField))
                continue;  // served by routines, or a constant: no node in the image
            const Bytes& definition = s->body.fields.arraydef(i);
            l.image.push_back(definition.empty() ? null_node(f.type)
                                                 : std::array<uint16_t, 4>{0, 0, kArrayImageFlags, f.type});
            // Pushed even when empty, so that definitions and image nodes share one index.
            l.image_arraydefs.push_back(definition);
            l.field_names.push_back(f.name);
        }
        return l;
    }

    uint16_t vtable_of(const ClassLayout& l, const Proto& p) const
    {
        const bool event = (p.flags & 0x0100) != 0;
        const std::string key = event ? "" : arg_key(p);
        // The same search as in layout. Rows are only appended there and keep their names and
        // keys, so the first match is the row the prototype landed on.
        for (size_t i = 0; i < l.rows.size(); ++i)
            if (l.rows[i].event == event && same_name(l.rows[i].name, p.name) && l.rows[i].args == key)
                return static_cast<uint16_t>(i);
        return kNoVtable;
    }

    static std::string hex(uint16_t v)
    {
        char b[8];
        snprintf(b, sizeof b, "%04X", v);
        return b;
    }

private:
    const Typedef& t_;
    const Typedef* system_;
};

}  // namespace

void assign_vtables(Typedef& t, const Typedef* system)
{
    Mirror mirror(t, system);
    for (TypeSlot& s : t.slots) {
        if (!s.present || s.kind != kSlotClass)
            continue;
        // Supers are laid out again by recursion, not read from their slots, so the order of
        // classes does not matter. A throw leaves the classes before this one already updated.
        const ClassLayout l = mirror.layout(s.class_id);
        ClassBody& b = s.body;
        for (Proto& p : b.protos)
            p.vtable_id = mirror.vtable_of(l, p);
        b.vtable_rows = static_cast<uint16_t>(l.rows.size());
        b.vtable_functions = l.functions;
        b.vtable_events = l.events;
        b.event_map = l.event_map;
        b.image = l.image;
        b.image_arraydefs = l.image_arraydefs;
        b.image_arraydefs.resize(b.image.size());
        // A constant keeps its value in the data word; the other fields name their image slot.
        size_t variables = 0;
        for (const LookupEntry& f : b.fields.entries)
            variables += (f.decl & kDeclConstantField) ? 0 : 1;
        size_t slot = l.image.size() - variables;
        for (LookupEntry& f : b.fields.entries)
            if (!(f.decl & kDeclConstantField))
                f.data = static_cast<uint32_t>(slot++);
    }
}

ClassLayout class_layout(const Typedef& t, uint16_t class_id, const Typedef* system)
{
    return Mirror(t, system).layout(class_id);
}

}  // namespace qwlib
