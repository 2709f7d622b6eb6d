// A committed page of memory with a page behind it that the process may not touch: bytes placed at
// the page's end are read by code that must not read past them, and a read beyond faults.
#ifndef QW_TESTS_SUPPORT_GUARDED_PAGE_H
#define QW_TESTS_SUPPORT_GUARDED_PAGE_H

#include <windows.h>

#include <cstring>
#include <string>

namespace qwt {

class GuardedPage {
public:
    GuardedPage()
    {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        size_ = system.dwPageSize;
        data_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (data_ && !VirtualProtect(data_ + size_, size_, PAGE_NOACCESS, &old)) {
            VirtualFree(data_, 0, MEM_RELEASE);
            data_ = nullptr;
        }
    }
    ~GuardedPage()
    {
        if (data_)
            VirtualFree(data_, 0, MEM_RELEASE);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ok() const { return data_ != nullptr; }
    size_t size() const { return size_; }
    char* begin() const { return data_; }
    // The bytes copied so that their last one is the page's last: where they start.
    char* at_end(const std::string& bytes) const
    {
        char* at = data_ + size_ - bytes.size();
        memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace qwt

#endif
