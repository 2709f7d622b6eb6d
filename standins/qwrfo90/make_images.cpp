// The build's maker of the grid companion library: compiles each grid syntax file with the grid
// engine (qwrfeng.dll, beside this program) and writes, into a new library file made by the
// runtime (qwcore.dll), its compiled definition into a library
// file as the entry "<name>.rfo".
//
//     qwrfo90_images <library> <syntax file> <name> [<syntax file> <name> ...]
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// These types must match the exported functions in calling convention and parameters, since the
// casts from GetProcAddress are not checked by the compiler.
typedef void*(__stdcall* CompileFn)(const char* syntax, char* error, void* session, unsigned long flags);
typedef void(__stdcall* FreeFn)(void* grid);
typedef long(__stdcall* SaveFn)(void* grid, const char* library, const char* entry);
typedef void*(__stdcall* BeginFn)(unsigned long page_size);
typedef void(__stdcall* EndFn)(void* storage);
typedef long(__stdcall* CreateFn)(void* storage, const char* path, const char* comment);

constexpr size_t kErrorSize = 1024;

// Binary mode hands the file's bytes over without line end translation. When the file cannot be
// opened, out is left as it was.
bool read_text(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program name, the library and whole pairs make an even count of at least 4. A count of 5
    // means a syntax file without its name.
    if (argc < 4 || argc % 2) {
        fprintf(stderr, "usage: qwrfo90_images <library> <syntax file> <name> ...\n");
        return 2;
    }
    HMODULE engine = LoadLibraryA("qwrfeng.dll");
    HMODULE runtime = LoadLibraryA("qwcore.dll");
    // A module that did not load gives null entries, so the one test below covers missing
    // libraries and missing functions alike.
    auto entry_of = [](HMODULE module, const char* name) {
        return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    };
    auto compile = reinterpret_cast<CompileFn>(entry_of(engine, "rfCompile"));
    auto release = reinterpret_cast<FreeFn>(entry_of(engine, "rfFree"));
    auto save = reinterpret_cast<SaveFn>(entry_of(engine, "rfSaveLibrary"));
    auto begin = reinterpret_cast<BeginFn>(entry_of(runtime, "qwstg_begin"));
    auto end = reinterpret_cast<EndFn>(entry_of(runtime, "qwstg_end"));
    auto create = reinterpret_cast<CreateFn>(entry_of(runtime, "LMI_CreateLibrary"));
    if (!compile || !release || !save || !begin || !end || !create) {
        fprintf(stderr, "qwrfo90_images: the grid engine or the runtime cannot be loaded\n");
        return 1;
    }
    // An older library is removed so that its entries do not carry over; a file that is not there
    // is no error.
    DeleteFileA(argv[1]);
    void* storage = begin(0);
    const long made = storage ? create(storage, argv[1], "grid companion library") : -1;
    // The storage session is needed only to create the library; the saves below name the file by
    // its path.
    if (storage)
        end(storage);
    if (made != 0) {
        fprintf(stderr, "qwrfo90_images: cannot make %s\n", argv[1]);
        return 1;
    }
    // The first failure ends the run with 1, and entries saved by earlier turns stay in the
    // library.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string syntax;
        if (!read_text(argv[i], syntax)) {
            fprintf(stderr, "qwrfo90_images: cannot read %s\n", argv[i]);
            return 1;
        }
        char error[kErrorSize] = {};
        void* grid = compile(syntax.c_str(), error, nullptr, 0);
        if (!grid) {
            fprintf(stderr, "qwrfo90_images: %s: %s\n", argv[i], error);
            return 1;
        }
        const std::string entry = std::string(argv[i + 1]) + ".rfo";
        const long saved = save(grid, argv[1], entry.c_str());
        // Freed before the result is tested, so both outcomes release the grid.
        release(grid);
        // Success is 1 here, unlike the library's creation above, where it is 0.
        if (saved != 1) {
            fprintf(stderr, "qwrfo90_images: cannot write %s into %s\n", entry.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
