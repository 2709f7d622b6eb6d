// The static binding of the ORB client library without the library: the ORB built-in's start
// answers its failure and the process goes on; once the library is found, the same process binds
// and starts an ORB.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/companions.h"
#include "remote/orb_entries.h"
#include "remote/orb_wrapper.h"

namespace {

TEST(OrbStaticBinding, WithoutItsLibraryTheStartFailsAndTheProcessGoesOn)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string empty = std::string(temp) + "qw_noorb_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(empty.c_str(), nullptr);
    qw::foundation::set_companion_folder(empty.c_str());
    ASSERT_EQ(nullptr, GetModuleHandleA("libzorc.dll"));

    ZOR_ORB_TABLE* table = nullptr;
    EXPECT_EQ(E_FAIL, GetOrbTable(&table, 0));
    EXPECT_EQ(nullptr, table);
    {
        qw::remote::OrbWrapper wrapper(nullptr, nullptr);
        EXPECT_EQ(-1, wrapper.Init(""));
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("libzorc.dll")) << "looked for along the search path";

    // The library in the runtime's folder (bin, above this program's): the next caller binds
    // statically and starts an ORB.
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string bin = program;
    bin.resize(bin.find_last_of('\\'));
    bin.resize(bin.find_last_of('\\'));
    qw::foundation::set_companion_folder(bin.c_str());
    qw::remote::OrbWrapper wrapper(nullptr, nullptr);
    EXPECT_EQ(0, wrapper.Init(""));
    ASSERT_EQ(0, GetOrbTable(&table, 0));
    EXPECT_EQ(0, table->by_name);
    RemoveDirectoryA(empty.c_str());
}

}  // namespace
