// The print tests' fixture.
#include "tests/builtins_print/print_fixture.h"

namespace qwt {

void PrintTest::SetUp()
{
    ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr);
    PRP_SetPrinterAsIs("");
    PRP_SetDevMode(nullptr);
}

void PrintTest::TearDown()
{
    for (const std::string& name : written_)
        WriteProfileStringA("devices", name.c_str(), nullptr);
    PRP_SetPrinterAsIs("");
    PRP_SetDevMode(nullptr);
    FN_Uninit(s());
}

void PrintTest::add_printer(const std::string& name, const std::string& entry)
{
    device_.printers.push_back(name);
    WriteProfileStringA("devices", name.c_str(), entry.c_str());
    written_.push_back(name);
}

std::string PrintTest::current()
{
    char text[PRP_PRINTER_TEXT] = "";
    PRP_GetPrinterAsIs(text);
    return text;
}

}  // namespace qwt
