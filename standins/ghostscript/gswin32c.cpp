// gswin32c.exe of the PDF export's tests: a stand-in for Ghostscript's console program. It takes
// the command line the export builds ("-sOutputFile=" with the PDF's name, "-f" before the
// PostScript file's) and writes into the output file, instead of a PDF:
//     %PDF-standin
//     command: <its whole command line>
//     GS_LIB: <the variable as it found it>
//     input:
//     <the PostScript file's bytes, or "(missing)">
// Its exit code is QW_GS_STANDIN_EXIT (0 without it); with no output name it writes nothing.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The command line split as the C runtime would: blanks separate, double quotes group.
std::vector<std::string> split(const char* line)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any)
                out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    if (any)
        out.push_back(current);
    return out;
}

std::string readAll(const std::string& path, bool* found)
{
    std::string bytes;
    *found = false;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        *found = true;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

} // namespace

int main()
{
    const char* line = GetCommandLineA();
    const std::vector<std::string> args = split(line);
    std::string output, input;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("-sOutputFile=", 0) == 0)
            output = args[i].substr(13);
        if (args[i] == "-f" && i + 1 < args.size())
            input = args[i + 1];
    }
    char lib[1024] = {};
    GetEnvironmentVariableA("GS_LIB", lib, sizeof lib);
    if (!output.empty()) {
        if (FILE* f = fopen(output.c_str(), "wb")) {
            bool found = false;
            const std::string bytes = readAll(input, &found);
            fprintf(f, "%%PDF-standin\ncommand: %s\nGS_LIB: %s\ninput:\n", line, lib);
            if (found)
                fwrite(bytes.data(), 1, bytes.size(), f);
            else
                fputs("(missing)", f);
            fclose(f);
        }
    }
    char code[16] = {};
    return GetEnvironmentVariableA("QW_GS_STANDIN_EXIT", code, sizeof code) ? atoi(code) : 0;
}
