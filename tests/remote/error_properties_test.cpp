// The SMI error record (codes into runtime error numbers and texts) and the property list with
// its text form and the ORB start-up arguments.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "remote/remote.h"

TEST(SmiErrorInfo, CodesBecomeNumbersAndTexts)
{
    SMI_ERROR_INFO error;
    error.Set(static_cast<long>(0x80042131), "Foo", 2217);
    EXPECT_EQ(50, error.number);
    EXPECT_STREQ("Distributed Service Error: E19 Unsupported driver name, 'Foo'. (8A9)", error.text);

    error.Set(SMI_E_HEADER_LENGTH);  // not in the table
    EXPECT_EQ(SMI_E_HEADER_LENGTH, error.code);
    EXPECT_EQ(50, error.number);
    EXPECT_STREQ("Distributed Service Error: E06 General error. ReasonCode(8004212D).", error.text);

    error.Set(SMI_E_NOT_CONNECTED);
    EXPECT_EQ(57, error.number);
    EXPECT_STREQ("This connection object is not connected to a server.", error.text);

    error.Set(SMI_E_MISSING_PROPERTY, "__Location", 7);
    EXPECT_EQ(92, error.number);
    EXPECT_STREQ("Required property E24 Missing property '__Location'. (7) is missing.", error.text);

    error.Set(SMI_E_SERVER_NOT_FOUND, "host:2000");
    EXPECT_EQ(53, error.number);
    EXPECT_STREQ("The server 'host:2000' could not be located.  It is probably not started.", error.text);

    error.Set(0);
    EXPECT_EQ(0, error.code);
    EXPECT_EQ(0, error.number);
    EXPECT_EQ(nullptr, error.text);
}

TEST(SmiErrorInfo, CopiesRuntimeErrorRecords)
{
    char text[] = "Null object reference";
    char window[] = "w_main";
    RT_ERROR_STRUCT from = {};
    from.text = text;
    from.number = 2;
    from.line = 14;
    from.window = window;
    SMI_ERROR_INFO error;
    error.CopyFrom(&from);
    EXPECT_EQ(SMI_E_FAIL, error.code);
    EXPECT_EQ(2, error.number);
    EXPECT_NE(text, error.text);
    RT_ERROR_STRUCT to = {};
    error.CopyTo(&to);
    EXPECT_EQ(error.text, to.text);  // shared, owned by the record
    EXPECT_STREQ("Null object reference", to.text);
    EXPECT_STREQ("w_main", to.window);
    EXPECT_EQ(nullptr, to.object);
    EXPECT_EQ(14, to.line);
}

TEST(SmiProperties, NamesIgnoreCaseAndNullRemoves)
{
    SMI_PROPERTIES p;
    p.Set("__DriverName", "Winsock");
    p.Set("__driverName", "NamedPipes");
    EXPECT_EQ(1u, p.Count());
    EXPECT_STREQ("NamedPipes", p.Get("__DRIVERNAME", "x"));
    p.Set("Port", "2000abc");
    EXPECT_EQ(2000, p.GetLong("port", 0));
    EXPECT_EQ(-1, p.GetLong("missing", -1));
    p.Set("__DriverName", nullptr);
    EXPECT_STREQ("dflt", p.Get("__DriverName", "dflt"));
    EXPECT_STREQ("2000abc", p.Get("Port", nullptr));
}

TEST(SmiProperties, OptionTextReplacesThePairsOfTheEarlierText)
{
    SMI_PROPERTIES p;
    p.Set("Keep", "1");
    EXPECT_EQ(0, p.SetFromString("__Options", "A=1, B=two C='three four'"));
    EXPECT_STREQ("1", p.Get("A", nullptr));
    EXPECT_STREQ("two", p.Get("B", nullptr));
    EXPECT_STREQ("three four", p.Get("C", nullptr));
    EXPECT_STREQ("A=1, B=two C='three four'", p.Get("__Options", nullptr));

    p.SetFromString("__Options", "B=9");
    EXPECT_EQ(nullptr, p.Get("A", nullptr));
    EXPECT_EQ(nullptr, p.Get("C", nullptr));
    EXPECT_STREQ("9", p.Get("B", nullptr));
    EXPECT_STREQ("1", p.Get("Keep", nullptr));

    // A syntax error stops the parse; the pairs before it stay.
    p.SetFromString("__Options", "D=4, =5, E=6");
    EXPECT_STREQ("4", p.Get("D", nullptr));
    EXPECT_EQ(nullptr, p.Get("E", nullptr));
    EXPECT_EQ(nullptr, p.Get("B", nullptr));

    p.SetFromString("__Options", nullptr);
    EXPECT_EQ(nullptr, p.Get("__Options", nullptr));
    EXPECT_EQ(nullptr, p.Get("D", nullptr));
    EXPECT_EQ(1u, p.Count());
}

TEST(SmiProperties, OrbArguments)
{
    SMI_PROPERTIES p;
    int count = -1;
    char** vector = reinterpret_cast<char**>(1);
    p.BuildOrbArguments(&count, &vector);
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, vector);

    p.Set("ORBa", "x");
    p.Set("Other", "o");
    p.Set("ORBb", "y");
    p.Set("orbz", "z");
    p.BuildOrbArguments(&count, &vector);
    ASSERT_EQ(6, count);
    const std::vector<std::string> texts(vector, vector + count);
    EXPECT_EQ((std::vector<std::string>{"-ORBa", "x", "-ORBb", "y", "-ORBz", "z"}), texts);
    EXPECT_EQ(nullptr, vector[6]);
    EXPECT_EQ(nullptr, vector[7]);
    p.FreeOrbArguments(vector);
}

TEST(SmiProperties, TraceLeavesOutThePassword)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "qw_smi_properties.log";
    SMI_PROPERTIES p;
    p.Set("__UserName", "ann");
    p.Set("__password", "secret");
    p.Set("__Location", "localhost:2000");
    {
        auto* trace = new SMI_TRACE;
        trace->AddRef();
        ASSERT_EQ(SMI_S_OK, trace->SetOptions(("SmiProperties=1,Log='" + path + "'").c_str()));
        p.TraceAll(trace);
        trace->Release();
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char text[256] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    DeleteFileA(path.c_str());
    EXPECT_STREQ("SMI      Property: __UserName='ann'\r\nSMI      Property: __Location='localhost:2000'\r\n", text);
}
