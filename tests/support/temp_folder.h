// A folder of a test's own under the temporary folder, "<temp><stem><process id>_<n>\" (ending in
// a backslash, n counting the folders made in the process), its removal with the files the test
// left in it, and the runtime folder copied into one.
#ifndef QW_TESTS_SUPPORT_TEMP_FOLDER_H
#define QW_TESTS_SUPPORT_TEMP_FOLDER_H

#include <windows.h>

#include <string>

namespace qwt {

inline std::string make_temp_folder(const std::string& stem)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    const std::string folder = std::string(temp) + stem + std::to_string(GetCurrentProcessId()) + "_" +
                               std::to_string(++counter);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

// The files of the folder go, then the folder itself (a folder with a subfolder left in it stays).
inline void remove_temp_folder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE walk = FindFirstFileA((folder + "*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(walk, &found));
        FindClose(walk);
    }
    RemoveDirectoryA(folder.c_str());
}

// The folder of the running program, ending in a backslash.
inline std::string program_folder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// The files of the build's runtime folder (beside the test programs' bin) copied into the folder,
// as an application is deployed: empty when all were, else the name of the first that was not.
inline std::string copy_runtime_folder(const std::string& folder)
{
    const std::string runtime = program_folder() + "..\\runtime\\";
    WIN32_FIND_DATAA found;
    HANDLE walk = FindFirstFileA((runtime + "*").c_str(), &found);
    if (walk == INVALID_HANDLE_VALUE)
        return runtime;
    std::string failed;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !CopyFileA((runtime + found.cFileName).c_str(), (folder + found.cFileName).c_str(), FALSE))
            failed = found.cFileName;
    while (failed.empty() && FindNextFileA(walk, &found));
    FindClose(walk);
    return failed;
}

}  // namespace qwt

#endif
