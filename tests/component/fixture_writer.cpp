// Writes the component tests' class library to the path given (the C client's fixture).
#include <stdio.h>

#include "tests/component/fixture_library.h"

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : comptest::kFixtureFile;
    if (!comptest::write_fixture_library(path)) {
        fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}
