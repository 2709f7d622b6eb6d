// The generator's second back end: the machine-code modules of the runtime's groups as C++ for
// sysclasses/, and the rich-text library stand-in's entries. Everything comes from the one
// description through qwlib::native_modules; nothing here lists a row.
#include "objects/groups/typegen/native_tables.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tests/support/qwlib/system_types.h"

namespace qw::typegen {
namespace {

const char* const kModuleIds[] = {"SC_MODULE_TYPEDEF", "SC_MODULE_DEFAULT_APPLICATION", "SC_MODULE_CONTEXT_KEYWORDS",
                                  "SC_MODULE_WINDOW_PLUGIN", "SC_MODULE_WINDOW_ACTIVEX"};

// The names a .def exports: the first word of every line under EXPORTS that is no comment.
std::set<std::string> def_exports(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::set<std::string> names;
    std::string line;
    bool exports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == ';')
            continue;
        if (first == "EXPORTS") {
            exports = true;
            continue;
        }
        if (exports && first != "LIBRARY")
            names.insert(first.substr(0, first.find('=')));
    }
    return names;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool write_text(const std::string& path, const std::string& text)
{
    // Rewritten only when it changes, so that the build recompiles only what changed.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::ostringstream was;
        was << old.rdbuf();
        if (was.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

bool write_native_tables(const std::string& def, const std::string& source, const std::string& placeholders)
{
    try {
        const std::vector<qwlib::NativeModule> modules = qwlib::native_modules();
        const std::set<std::string> exported = def_exports(def);
        std::ostringstream decl, rows_out, data, bodies, list;
        std::set<std::string> named;
        std::map<std::string, std::string> missing;  // function -> its SC_MISSING record
        size_t stub_count = 0, body_count = 0;
        for (size_t m = 0; m < modules.size(); ++m) {
            const qwlib::NativeModule& mod = modules[m];
            std::ostringstream rows, classes, descriptors;
            rows << "const VTABLE_INFO_ENTRY kRows_" << mod.symbol << "[] = {\n    {0, nullptr},\n";
            classes << "const VTABLE_INFO_CLASS kClasses_" << mod.symbol << "[] = {\n";
            descriptors << "const SC_ROW_DESCRIPTOR kDescriptors_" << mod.symbol << "[] = {\n";
            unsigned long next = 1;
            size_t row_count = 0;
            for (const qwlib::NativeClass& c : mod.classes) {
                classes << "    {" << c.code << ", " << c.rows.size() << ", " << next << ", " << next + c.rows.size()
                        << ", 0},\n";
                next += static_cast<unsigned long>(c.rows.size());
                for (const qwlib::NativeRow& r : c.rows) {
                    std::string impl, kind = std::string(1, r.kind), stub = "nullptr";
                    if (r.kind == 'S') {
                        const std::string row = "g_stub_" + std::to_string(stub_count++);
                        data << "SC_STUB_ROW " << row << "{\"" << r.lib << "\", \"" << r.entry << "\", {nullptr}};\n";
                        impl = "&sc_stub<&" + row + ">";
                        stub = "&" + row;
                    } else if (r.kind == 'N' && exported.count(r.entry)) {
                        if (named.insert(r.entry).second)
                            decl << "long QWAPI " << r.entry << "(obthis*, unsigned long);\n";
                        impl = "&" + r.entry;
                    } else if (r.kind == 'N') {
                        // A row without a function names what it is instead.
                        const std::string name = r.entry.empty() ? "(none)" : r.entry;
                        auto [it, added] = missing.insert({name, "g_missing_" + std::to_string(missing.size())});
                        if (added)
                            data << "const SC_MISSING " << it->second << "{\"" << name << "\"};\n";
                        impl = "&sc_placeholder<&" + it->second + ">";
                        kind = "P";
                        list << name << " " << c.code << " " << r.vtable << "\n";
                    } else {
                        const std::string params = "g_body_" + std::to_string(body_count++);
                        const qwlib::NativeBody& b = r.body;
                        data << "const SC_BODY " << params << "{&g_modules[" << kModuleIds[m] << "], " << b.first << ", "
                             << b.second << ", " << b.field << ", " << b.type << "};\n";
                        decl << "long QWAPI " << r.entry << "(obthis*, unsigned long);\n";
                        bodies << "long QWAPI " << r.entry << "(obthis* s, unsigned long)\n{\n    return "
                               << "qw::sysclasses::sc_body_" << lower(b.kind) << "(s, qw::sysclasses::" << params
                               << ");\n}\n";
                        impl = "&" + r.entry;
                    }
                    rows << "    {" << r.vtable << ", " << impl << "},\n";
                    descriptors << "    {" << c.code << ", " << r.vtable << ", '" << kind << "', \"" << r.lib << "\", \""
                                << r.entry << "\", " << stub << "},\n";
                    ++row_count;
                }
            }
            rows << "};\n";
            classes << "};\n";
            descriptors << "};\n";
            rows_out << rows.str() << classes.str() << "const VTABLE_INFO kInfo_" << mod.symbol << "{kRows_" << mod.symbol
                     << ", kClasses_" << mod.symbol << "};\n"
                     << descriptors.str() << "constexpr unsigned long kDescriptorCount_" << mod.symbol << " = "
                     << row_count << ";\n\n";
        }
        // Every body a loader or a p-code prototype can reach is exported by name.
        for (size_t m = 0; m < modules.size(); ++m)
            for (const qwlib::NativeClass& c : modules[m].classes)
                for (const qwlib::NativeRow& r : c.rows)
                    if (r.kind == 'B' && !modules[m].name.empty() && !exported.count(r.entry))
                        throw std::runtime_error("the body " + r.entry + " is not exported in " + def);

        std::ostringstream out;
        out << "// Generated by qw_typegen from objects/groups/typegen/systypes.def and the runtime's .def: the\n"
               "// routine tables of the runtime's machine-code modules. Do not edit.\n"
               "#include \"sysclasses/sysclasses.h\"\n\n"
               "QW_EXTERN_C_BEGIN\n"
            << decl.str() << "QW_EXTERN_C_END\n\nnamespace qw::sysclasses {\nnamespace {\n\n"
            << data.str() << "\n"
            << rows_out.str() << "}  // namespace\n\n"
            << "const VTABLE_INFO* sc_module_tables(int module)\n{\n    switch (module) {\n";
        for (size_t m = 0; m < modules.size(); ++m)
            out << "    case " << kModuleIds[m] << ":\n        return &kInfo_" << modules[m].symbol << ";\n";
        out << "    default:\n        return nullptr;\n    }\n}\n\n}  // namespace qw::sysclasses\n\n"
            << "QW_EXTERN_C_BEGIN\n\n"
            << bodies.str()
            << "\nconst SC_ROW_DESCRIPTOR* QWAPI sc_module_descriptors(long module, unsigned long* count)\n{\n"
               "    using namespace qw::sysclasses;\n"
               "    const SC_ROW_DESCRIPTOR* rows = nullptr;\n    unsigned long n = 0;\n    switch (module) {\n";
        for (size_t m = 0; m < modules.size(); ++m)
            out << "    case " << kModuleIds[m] << ":\n        rows = kDescriptors_" << modules[m].symbol
                << ";\n        n = kDescriptorCount_" << modules[m].symbol << ";\n        break;\n";
        out << "    default:\n        break;\n    }\n    if (count)\n        *count = n;\n    return rows;\n}\n\n"
            << "QW_EXTERN_C_END\n";
        if (!write_text(source, out.str()) || !write_text(placeholders, list.str())) {
            fprintf(stderr, "qw_typegen: cannot write %s or %s\n", source.c_str(), placeholders.c_str());
            return false;
        }
        printf("qw_typegen: routine tables: %zu stubs, %zu named functions, %zu placeholders, %zu bodies\n", stub_count,
               named.size(), missing.size(), body_count);
        return true;
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_typegen: %s\n", e.what());
        return false;
    }
}

bool write_rtc_standin(const std::string& list, const std::string& def)
{
    try {
        std::set<std::string> entries;
        for (const qwlib::NativeModule& m : qwlib::native_modules())
            for (const qwlib::NativeClass& c : m.classes)
                for (const qwlib::NativeRow& r : c.rows)
                    if (r.kind == 'S' && r.lib == "qwrtc90.dll")
                        entries.insert(r.entry);
        std::ostringstream x, d;
        x << "// Generated by qw_typegen from objects/groups/typegen/systypes.def: the rich-text library's\n"
             "// entries the routine tables bind. Do not edit.\n";
        d << "; Generated by qw_typegen: the exports of the rich-text library's stand-in.\nLIBRARY qwrtc90.dll\nEXPORTS\n"
             "RTC_WndProc\nrtc_standin_set_answer\nrtc_standin_set_probe\n";
        for (const std::string& e : entries) {
            x << "QW_RTC_ENTRY(" << e << ")\n";
            d << e << "\n";
        }
        if (!write_text(list, x.str()) || !write_text(def, d.str())) {
            fprintf(stderr, "qw_typegen: cannot write %s or %s\n", list.c_str(), def.c_str());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        fprintf(stderr, "qw_typegen: %s\n", e.what());
        return false;
    }
}

}  // namespace qw::typegen
