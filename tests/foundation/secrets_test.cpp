// Passwords kept out of traces: every form a connect text gives a password value is masked whole,
// and what follows the password entry is written as it is.
#include <gtest/gtest.h>

#include "foundation/secrets.h"

namespace {

TEST(Secrets, EveryPasswordValueIsMaskedToItsRealEnd)
{
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        // A braced value ends at its real closing brace: a doubled one stands for itself.
        {"DSN=x;PWD={se;cr}}et};UID=u", "DSN=x;PWD={***};UID=u"},
        {"PWD={a}}}", "PWD={***}"},
        // An unquoted value runs to the end of its entry, whatever it holds.
        {"PWD=ab,cd", "PWD=***"},
        {"PWD=a(b)'c;UID=u", "PWD=***;UID=u"},
        {"Password = s3 cret ; X=1", "Password = ***; X=1"},
        // Quoted values, a doubled quote inside standing for itself.
        {"LogPass='it''s;x',Other=1", "LogPass='***',Other=1"},
        {"pwd=\"a\"\"b\";x=1", "pwd=\"***\";x=1"},
        {"PWD='';X=1", "PWD='***';X=1"},
        // An unclosed brace or quote masks to the end of the text.
        {"PWD={abc", "PWD={***"},
        {"DBPasswd='abc", "DBPasswd='***"},
        // Entries whose name is no password's are kept, whatever their value says.
        {"UID=pwd;Database=passwords.db", "UID=pwd;Database=passwords.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qw::secrets::masked(c.text), c.shown) << c.text;
}

}  // namespace
