// The runtime's own library and the builder parts it is made with: the vtable mirror (inherited
// rows, overrides by name and kind, required ids, event maps, images), the "ob.exe" entry and the
// appender, and the library the build appends to qwcore.dll, read by the runtime's group reader.
#include "tests/groups/fixture.h"

#include "objects/types/types.h"
#include "tests/support/qwlib/system_types.h"

#include <map>
#include <stdexcept>

namespace grouptest {
namespace {

using qwlib::kNoEvent;

// ---- the vtable mirror ----

qwlib::Typedef two_classes()
{
    qwlib::Typedef t;
    t.cls("base", 0x8000)
        .event("create", kNoEvent)
        .code("SM_RETURN 0 0")
        .event("open", 383)
        .code("SM_RETURN 0 0")
        .function("f", 2)
        .arg("a", 1)
        .code("SM_RETURN 0 0")
        .field("b1", 2);
    t.cls("derived", 0x8001)
        .super(0x8000)
        .function("g", 2)
        .code("SM_RETURN 0 0")
        .event("open", 383)  // overrides by name alone
        .code("SM_RETURN 0 0")
        .function("f", 2)  // f(double) is not f(int): a new row
        .arg("a", 4)
        .code("SM_RETURN 0 0")
        .event("close", 70)
        .code("SM_RETURN 0 0")
        .field("d1", 6);
    return t;
}

TEST(VtableMirror, DescendantsKeepTheSuperRowsAndOverrideByNameAndKind)
{
    qwlib::Typedef t = two_classes();
    qwlib::assign_vtables(t);
    const qwlib::ClassBody& base = t.slots[0].body;
    const qwlib::ClassBody& derived = t.slots[1].body;
    EXPECT_EQ(base.vtable_rows, 3);
    EXPECT_EQ(base.vtable_events, 2);
    EXPECT_EQ(base.vtable_functions, 1);
    // derived: g takes row 3, open keeps 1, f(double) row 4, close row 5.
    ASSERT_EQ(derived.protos.size(), 4u);
    EXPECT_EQ(derived.protos[0].vtable_id, 3);
    EXPECT_EQ(derived.protos[1].vtable_id, 1);
    EXPECT_EQ(derived.protos[2].vtable_id, 4);
    EXPECT_EQ(derived.protos[3].vtable_id, 5);
    EXPECT_EQ(derived.vtable_rows, 6);
    EXPECT_EQ(derived.vtable_events, 3);
    EXPECT_EQ(derived.vtable_functions, 3);
    // Event maps ascend by system event id and carry the inherited rows.
    using Map = std::vector<std::pair<uint16_t, uint16_t>>;
    EXPECT_EQ(base.event_map, (Map{{383, 1}}));
    EXPECT_EQ(derived.event_map, (Map{{70, 5}, {383, 1}}));
    // The image holds the Super's fields first; own fields point at their image index.
    EXPECT_EQ(derived.image.size(), 2u);
    EXPECT_EQ(derived.fields.entries[0].data, 1u);
    EXPECT_EQ(derived.image[1][3], 6) << "type of d1";
    EXPECT_EQ(derived.image[1][2], 0x0C01) << "a null string";
}

TEST(VtableMirror, RefusesWhatTheLoaderWouldNumberOtherwise)
{
    struct Case {
        const char* what;
        void (*build)(qwlib::Typedef&);
    } cases[] = {
        {"required id missed", [](qwlib::Typedef& t) { t.cls("a", 0x8000).event("e", kNoEvent).vtable(1); }},
        {"override lands on the Super's row, not a new one",
         [](qwlib::Typedef& t) {
             t.cls("a", 0x8000).event("e", kNoEvent);
             t.cls("b", 0x8001).super(0x8000).event("E", kNoEvent).vtable(1);
         }},
        {"Super not in the model", [](qwlib::Typedef& t) { t.cls("a", 0x8000).super(0x406C); }},
        {"Supers loop",
         [](qwlib::Typedef& t) {
             t.cls("a", 0x8000).super(0x8001);
             t.cls("b", 0x8001).super(0x8000);
         }},
    };
    for (const Case& c : cases) {
        qwlib::Typedef t;
        c.build(t);
        EXPECT_THROW(qwlib::assign_vtables(t), std::runtime_error) << c.what;
    }
}

// ---- ob.exe and appending ----

TEST(Executable, ObExeEntryIsModeApplicationLibrariesAndGroups)
{
    qwlib::ObExe start("demo.apl");
    start.libraries = {"shared.qwd"};
    const std::string bytes(reinterpret_cast<const char*>(start.serialize().data()), start.serialize().size());
    const std::string expected("\x01"
                               "demo.apl\0"
                               "\x01\x00"
                               "shared.qwd\0"
                               "\x02\x00"
                               "_typedef.grp\0"
                               "demo.apl\0",
                               1 + 9 + 2 + 11 + 2 + 13 + 9);
    EXPECT_EQ(bytes, expected);
    start.open_mode = 0;
    start.groups = {"_typedef.grp", "w_main.win", "demo.apl"};
    EXPECT_EQ(start.serialize()[0], 0);
    EXPECT_EQ(start.serialize().size(), 1 + 9 + 2 + 11 + 2 + 13 + 11 + 9u) << "the application is listed once";
}

TEST(Executable, AppendingAgainReplacesTheLibrary)
{
    const Bytes launcher(3000, 0x4D);
    qwlib::Library first, second;
    first.add("a.apl", Bytes(700, 1));
    second.add("b.apl", Bytes(10, 2));
    const Bytes once = qwlib::with_library(launcher, first);
    const Bytes twice = qwlib::with_library(once, second);
    EXPECT_EQ(twice, qwlib::with_library(launcher, second));
    EXPECT_EQ(qwlib::without_library(twice), launcher);
    qwlib::BlockFileReader check(twice);
    ASSERT_TRUE(check.ok()) << check.fault();
    EXPECT_EQ(check.base(), 3000u);
    ASSERT_EQ(check.entries().size(), 1u);
    EXPECT_EQ(check.entries()[0].name, "b.apl");
}

// ---- the library appended to qwcore.dll ----

class RuntimeLibrary : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        char full[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        module = full;  // by its path, so that it is read as a file, not as this program's own
    }

    OB_CLASS_ENTRY* entry_of(OB_GROUP* g, unsigned short id)
    {
        OB_GROUP* where = g;
        return ob_get_class_entry(session, &where, &id);
    }
    // The stored vtable id of a class's prototype by name ("+open" for events), 0xFFFF if none.
    unsigned short vtable_of(OB_GROUP* g, OB_CLASS_ENTRY* e, const char* name)
    {
        for (unsigned short i = 0; e && e->record && i < e->record->protos; ++i)
            if (_stricmp(ob_conpool_text(g->typedefs->conpool, e->protos[i].name), name) == 0)
                return e->protos[i].vtable_id;
        return 0xFFFF;
    }

    // The class's own prototype on a vtable id, or null.
    const OB_PROTO* proto_at(OB_CLASS_ENTRY* e, unsigned short vtable)
    {
        for (unsigned short i = 0; e && e->record && i < e->record->protos; ++i)
            if (e->protos[i].vtable_id == vtable)
                return &e->protos[i];
        return nullptr;
    }

    std::string module;
};

TEST_F(RuntimeLibrary, QwcoreCarriesTheGeneratedLibrary)
{
    qwlib::BlockFileReader appended(qwlib::read_file(module));
    ASSERT_TRUE(appended.ok()) << appended.fault();
    EXPECT_GT(appended.base(), 0u) << "behind the module's own bytes";
    const qwlib::Library lib = qwlib::runtime_library();
    qwlib::BlockFileReader model(lib.bytes());
    ASSERT_EQ(appended.entries().size(), model.entries().size());
    for (const qwlib::Entry& e : model.entries()) {
        const qwlib::Entry* found = appended.find(e.name);
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->bytes, e.bytes) << e.name << " is the current description's";
    }
}

TEST_F(RuntimeLibrary, SystemTypeGroupOpensWithEveryClassOnItsCode)
{
    // Opened as sessions open it: the loader's system group, system ids resolved through it.
    ASSERT_EQ(ob_open_typedef_group(session, module.c_str(), "_typedef.grp", 0), 1);
    OB_GROUP* g = session.get()->system_group;
    ASSERT_NE(g, nullptr);
    struct Named {
        const char* name;
        unsigned short id;
    } named[] = {{"quillobject", 0x4060}, {"nonvisualobject", 0x4063}, {"application", 0x406C},
                 {"window", 0x4074},      {"transaction", 0x4075},     {"error", 0x4078},
                 {"message", 0x407A},     {"runtimeerror", 0x40F7},    {"DivideByZeroError", 0x40F8},
                 {"rfitemstatus", 0x4011}, {"saveastype", 0x404A}};
    for (const Named& n : named)
        EXPECT_EQ(ob_type_reference(session, g, n.name), n.id) << n.name;

    // 177 class records, in ascending code from 0x4060 to 0x411D; the rest enumerations or fillers.
    const OB_TYPE_DESCRIPT& d = g->typedefs->descript;
    std::vector<unsigned short> classes;
    for (unsigned long i = 0; i < d.slots_used; ++i)
        if ((d.slots[i].flags & OB_SLOT_PRESENT) && ob_slot_kind(d.slots[i]) == OB_SLOT_CLASS)
            classes.push_back(d.slots[i].class_id);
    ASSERT_EQ(classes.size(), 177u);
    EXPECT_EQ(classes.front(), 0x4060);
    EXPECT_EQ(classes.back(), 0x411D);
    EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end()));
    for (unsigned short enumeration : {0x40B0, 0x40B3, 0x40C2, 0x40D8, 0x40DD, 0x411B, 0x411C})
        EXPECT_EQ(std::count(classes.begin(), classes.end(), enumeration), 0) << enumeration;

    // The application: events on their fixed slots, its fields, the root as Super.
    OB_CLASS_ENTRY* app = entry_of(g, 0x406C);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->record->super, 0x4060);
    EXPECT_EQ(vtable_of(g, app, "+close"), 19);
    EXPECT_EQ(vtable_of(g, app, "+idle"), 20);
    EXPECT_EQ(vtable_of(g, app, "+open"), 21);
    EXPECT_EQ(vtable_of(g, app, "+systemerror"), 22);
    EXPECT_EQ(app->record->vtable_rows, 27);
    EXPECT_EQ(ob_looksym_reference(session, &app->fields, "name"), 0);
    EXPECT_EQ(app->record->image_items, 13);

    // The message object's long parameter is field 4; runtime errors number their fields from 1.
    OB_CLASS_ENTRY* message = entry_of(g, 0x407A);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->record->super, 0x4063);
    EXPECT_EQ(message->image[4].type, 2) << "longparam is a long";
    EXPECT_EQ(message->record->image_items, 10);
    OB_CLASS_ENTRY* error = entry_of(g, 0x40F7);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->image[6].type, 2) << "number";
    EXPECT_EQ(vtable_of(g, error, "+create"), 0) << "its body overrides the root's create";
    EXPECT_EQ(vtable_of(g, error, "errorcreate"), 23) << "after the inherited constructor and destructor";

    // Routines served by libraries: kind SysDll, the library and the entry as the routine tables
    // bind them (a named function of the runtime, a stub of the grid engine or rich-text library).
    struct Served {
        unsigned short cls, vtable;
        const char* library;
        const char* entry;
    } served[] = {{0x4060, 2, "qwcore.dll", "fnObjClassName"},
                  {0x4072, 84, "qwrfeng.dll", "RF_CanUndo"},
                  {0x4072, 208, "qwcore.dll", "fnrfCreate"},
                  {0x4072, 440, "qwrtc90.dll", "rtcShowHeadFoot"},
                  {0x4074, 134, "qwcore.dll", "fnwStopServerDDE"},
                  {0x40B9, 0, "qwcore.dll", "fnAbs"},
                  {0x408D, 399, "qwrfeng.dll", "fngrSetSeriesStyle"}};
    for (const Served& r : served) {
        const OB_PROTO* p = proto_at(entry_of(g, r.cls), r.vtable);
        ASSERT_NE(p, nullptr) << r.cls << " " << r.vtable;
        EXPECT_EQ((p->flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT, 5u);
        EXPECT_STREQ(ob_conpool_text(g->typedefs->conpool, p->library), r.library);
        EXPECT_STREQ(ob_conpool_text(g->typedefs->conpool, p->alias), r.entry) << r.cls << " " << r.vtable;
    }
    EXPECT_EQ(entry_of(g, 0x4072)->record->vtable_rows, 441) << "the grid control's last routine is 440";

    // The object kinds TypeOf answers: one item per system class of its table.
    OB_CLASS_ENTRY* kinds = entry_of(g, 0x403C);
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->slot->word1, 134);
    std::map<std::string, short> values;
    for (unsigned short i = 0; i < kinds->slot->word1; ++i)
        values[ob_conpool_text(g->typedefs->enum_lookup.conpool, kinds->enum_items[i].name)] =
            kinds->enum_items[i].value;
    EXPECT_EQ(values["rowframe!"], 18);
    EXPECT_EQ(values["datastore!"], 17);
    EXPECT_EQ(values["application!"], 2);
    EXPECT_EQ(values.count("resultset!"), 0u) << "16522 has no object kind";

    // Fields the window layer reads by index, inherited ones included.
    struct Field {
        unsigned short cls, index, type;
        const char* name;  // own field of the class, or null when inherited
    } fields[] = {{0x4074, 0, 2, nullptr},       {0x4074, 10, 6, "title"},    {0x4074, 12, 0x4098, "menuid"},
                  {0x4074, 23, 2, "backcolor"},  {0x40A5, 1, 6, nullptr},     {0x40A5, 4, 1, nullptr},
                  {0x40A5, 25, 6, "text"},       {0x40A5, 18, 6, "facename"}, {0x4092, 7, 1, "beginx"},
                  {0x406B, 16, 1, "kind"},       {0x40AD, 42, 6, "mask"},     {0x40AD, 25, 6, nullptr}};
    for (const Field& f : fields) {
        OB_CLASS_ENTRY* e = entry_of(g, f.cls);
        ASSERT_NE(e, nullptr) << f.cls;
        ASSERT_LT(f.index, e->record->image_items) << f.cls;
        EXPECT_EQ(e->image[f.index].type, f.type) << f.cls << " field " << f.index;
        if (f.name) {
            EXPECT_EQ(e->fields.lookup->entries[ob_looksym_reference(session, &e->fields, f.name)].data, f.index)
                << f.cls << " " << f.name;
        }
    }
}

TEST_F(RuntimeLibrary, RuntimeVtableBuildGivesTheIdsTheBuilderStored)
{
    // The types layer's full vtable build, run over every system class, puts each prototype on
    // the id the builder's mirror wrote and counts the same rows.
    ASSERT_EQ(ob_open_typedef_group(session, module.c_str(), "_typedef.grp", 0), 1);
    OB_GROUP* g = session.get()->system_group;
    const OB_TYPE_DESCRIPT& d = g->typedefs->descript;
    int classes = 0;
    for (unsigned long i = 0; i < d.slots_used; ++i) {
        OB_CLASS_ENTRY& e = d.entries[i];
        if (!e.record || !(d.slots[i].flags & OB_SLOT_PRESENT))
            continue;
        std::vector<unsigned short> stored;
        for (unsigned short k = 0; k < e.record->protos; ++k)
            stored.push_back(e.protos[k].vtable_id);
        const unsigned short rows = e.record->vtable_rows;
        ASSERT_EQ(ob_build_proto_vtable(session, g, &e), 1) << d.slots[i].class_id;
        for (unsigned short k = 0; k < e.record->protos; ++k)
            ASSERT_EQ(e.protos[k].vtable_id, stored[k]) << "class " << d.slots[i].class_id << " prototype "
                                                        << ob_conpool_text(g->typedefs->conpool, e.protos[k].name);
        EXPECT_EQ(e.record->vtable_rows, rows) << d.slots[i].class_id;
        ++classes;
    }
    EXPECT_EQ(classes, 177);
}

TEST_F(RuntimeLibrary, DefaultApplicationNamesTheFiveGlobalClasses)
{
    unsigned long status = 99;
    OB_GROUP* g = read(module, "__qw_default_application.apl", &status);
    ASSERT_NE(g, nullptr) << "status " << status;
    EXPECT_EQ(status, 0u);
    const char* classes[] = {"transaction", "dynamicdescriptionarea", "dynamicstagingarea", "error", "message"};
    for (unsigned short i = 0; i < 5; ++i)
        EXPECT_EQ(ob_type_reference(session, g, classes[i]), 0x8001 + i) << classes[i];
    EXPECT_EQ(ob_type_reference(session, g, "__qw_default_application"), 0x8007);
    OB_CLASS_ENTRY* app = entry_of(g, 0x8007);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->record->super, 0x406C);
    EXPECT_EQ(vtable_of(g, app, "+create"), 0);
    EXPECT_EQ(vtable_of(g, app, "+destroy"), 1);
    ob_del_group_structure(session, g);
}

TEST_F(RuntimeLibrary, PluginGroupOverridesTheKeywordLookup)
{
    ASSERT_EQ(ob_open_typedef_group(session, module.c_str(), "_typedef.grp", 0), 1);
    unsigned long status = 99;
    OB_GROUP* g = read(module, "plugincontextkeyword.udo", &status);
    ASSERT_NE(g, nullptr) << "status " << status;
    EXPECT_EQ(ob_type_reference(session, g, "contextkeyword"), 0x8000);
    OB_CLASS_ENTRY* plugin = entry_of(g, 0x8001);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->record->super, 0x40E6);
    const OB_PROTO* lookup = proto_at(plugin, 22);
    ASSERT_NE(lookup, nullptr) << "the override sits on the inherited routine 22";
    EXPECT_STREQ(ob_conpool_text(g->typedefs->conpool, lookup->alias), "qwbody_32769_22");
    EXPECT_EQ(plugin->record->image_items, 6) << "names in field 4, values in field 5";
    EXPECT_EQ(plugin->fields.lookup->entries[ob_looksym_reference(session, &plugin->fields, "keywordvalues")].data,
              5u);
    ob_del_group_structure(session, g);
}

}  // namespace
}  // namespace grouptest
