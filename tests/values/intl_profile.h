// Sets [intl] keys of WIN.INI (the registry's locale settings under Wine) for the length of one
// test and puts the previous values, or their absence, back afterwards. The process copy of the
// settings (qwshr_intl) is read again after every change, as WM_WININICHANGE makes the runtime do.
// Shared by the values and the display-format tests.
#ifndef QW_TESTS_VALUES_INTL_PROFILE_H
#define QW_TESTS_VALUES_INTL_PROFILE_H

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"

class IntlProfile {
public:
    IntlProfile() = default;
    IntlProfile(const IntlProfile&) = delete;
    IntlProfile& operator=(const IntlProfile&) = delete;
    ~IntlProfile()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            WriteProfileStringA(kSection, it->key.c_str(), it->present ? it->value.c_str() : nullptr);
        qwshr_intl();
    }

    void set(const char* key, const char* value)
    {
        char old[256];
        // A sentinel default tells an absent key from an empty one.
        static const char kAbsent[] = "\001absent";
        GetProfileStringA(kSection, key, kAbsent, old, sizeof old);
        bool present = std::string(old) != kAbsent;
        saved_.push_back({key, present ? old : "", present});
        WriteProfileStringA(kSection, key, value);
        qwshr_intl();
    }

private:
    static constexpr const char* kSection = "intl";
    struct Saved {
        std::string key;
        std::string value;
        bool present;
    };
    std::vector<Saved> saved_;
};

#endif
