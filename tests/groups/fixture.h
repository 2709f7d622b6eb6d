// Shared fixture of the group tests: a session (qwt::TestSession), a folder of its own for the
// libraries the tests write, and helpers that store entries written by the test library builder
// (qwlib) or raw bytes.
#ifndef QW_TESTS_GROUPS_FIXTURE_H
#define QW_TESTS_GROUPS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/libfiles.h"
#include "objects/objects.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/assembler.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/temp_folder.h"

namespace grouptest {

using qwlib::Bytes;

inline std::string temp_folder() { return qwt::make_temp_folder("qwgrp_"); }

// The tables of a group that stands for its main class `name`: the class descends from a root
// class of the same group, as the loader requires of every group but the system type group.
inline Bytes main_class_tables(const std::string& name)
{
    qwlib::Typedef t;
    t.cls(name + "_root", 0x8000);
    t.cls(name, 0x8001).super(0x8000);
    return qwlib::tables(qwlib::SymBlock(), t);
}

// A group standing for its main class (0x8001, on a root class 0x8000), with the given global
// symbols and shared variables.
inline qwlib::Group main_class_group(const std::string& name, std::vector<qwlib::GlbSym> symbols = {},
                                     std::vector<qwlib::LookupEntry> shared = {})
{
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    for (const auto& sym : symbols)
        g.glbsyms.push_back(sym);
    qwlib::Typedef t;
    t.cls(name + "_root", 0x8000);
    t.cls(name, 0x8001).super(0x8000);
    qwlib::SymBlock block;
    block.entries = shared;
    g.tail = qwlib::tables(block, t);
    return g;
}

class GroupTest : public ::testing::Test {
protected:
    void SetUp() override { folder = temp_folder(); }
    void TearDown() override { qwt::remove_temp_folder(folder); }

    // A library written by the builder, holding the given entries.
    std::string library(const std::string& file, const std::vector<std::pair<std::string, Bytes>>& entries)
    {
        qwlib::Library lib;
        for (const auto& [name, bytes] : entries)
            lib.add(name, bytes);
        std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }

    // The bytes of one entry, read back through the library files.
    Bytes entry_bytes(const std::string& path, const std::string& entry)
    {
        qwlib::BlockFileReader reader(qwlib::read_file(path));
        EXPECT_TRUE(reader.ok()) << reader.fault();
        const qwlib::Entry* e = reader.find(entry);
        return e ? e->bytes : Bytes();
    }

    // Reads an entry through the session's own entry layer and ob_group_read.
    OB_GROUP* read(const std::string& path, const std::string& entry, unsigned long* status, unsigned short id = 7)
    {
        return ob_read_group_from_library(session, path.c_str(), entry.c_str(), id, status);
    }

    qwt::TestSession session;
    std::string folder;
};

}  // namespace grouptest

#endif
