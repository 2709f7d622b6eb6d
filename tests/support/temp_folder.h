// A folder of a test's own under the temporary folder, "<temp><stem><process id>_<n>\" (ending in
// a backslash, n counting the folders made in the process), and its removal with the files the
// test left in it.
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

}  // namespace qwt

#endif
