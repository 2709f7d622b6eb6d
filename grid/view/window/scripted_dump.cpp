/* The scripted dump of grid message 1362: a settings file, "mtqarfi.ini", says what to write (a
 * Describe answer, an item's text, or a whole save-as) and where. It reads and writes files that
 * an outside file names, so it runs only while the process-wide switch is on (off unless a test
 * turns it on through the engine's row), and the window procedure refuses the message from another
 * thread or process. Relies on Describe (grid/model), the rows' item text and save-as operation
 * and the engine's whole-file writer. */
#include <string.h>
#include <string>
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

constexpr char kIni[] = "mtqarfi.ini";
constexpr DWORD kTextMax = 512;

std::string profileText(const char* section, const char* key)
{
    char text[kTextMax + 1] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, kIni);
    return text;
}

int profileInt(const char* section, const char* key) { return static_cast<int>(GetPrivateProfileIntA(section, key, 0, kIni)); }

} // namespace

long rfScriptedDump(RF_INSTANCE* inst, long command)
{
    if (!rfViewHooks().scripted_dump_enabled || !rfViewHooks().scripted_dump_enabled())
        return 0;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kIni); /* read the file afresh */
    std::string output;
    long result = 0;
    switch (command) {
    case 1: {
        std::string request = profileText("Describe", "Command");
        if (request.empty())
            return RF_E_NO_GRID;
        if (char* answer = rfDescribe(inst->hwnd, request.c_str())) {
            output = answer;
            rfStgFree(inst->hwnd, answer);
        }
        break;
    }
    case 2: {
        int row = profileInt("Item", "Row");
        int column = profileInt("Item", "Column");
        if (!row || !column)
            return RF_E_NO_GRID;
        char text[kTextMax + 1] = {};
        result = static_cast<int16_t>(rfGetItemTextWorker(inst, row, column, text, kTextMax, RF_PRIMARY, 0));
        output = text;
        break;
    }
    case 3: {
        std::string file = profileText("Save", "Filename");
        if (file.empty())
            return -1;
        long type = profileInt("Save", "Type") + 1;
        if (profileInt("Save", "Headings"))
            type = -type;
        result = rfOpSaveAs(inst, type, file.c_str());
        break;
    }
    default:
        return 0;
    }
    if (result < 0)
        return result;
    std::string target = profileText("Output", "Filename");
    if (target.empty())
        return -1;
    return rfWriteWholeFile(inst, target.c_str(), output.data(), static_cast<unsigned long>(output.size())) ? 0 : -1;
}
