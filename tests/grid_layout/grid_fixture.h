// The fixture of the layout tests: a grid compiled from a syntax text and set up as a windowless
// grid (its stored rows loaded, its groups found), its detail objects by name, freed at the end.
#ifndef QW_TESTS_GRID_LAYOUT_GRID_FIXTURE_H
#define QW_TESTS_GRID_LAYOUT_GRID_FIXTURE_H

#include <gtest/gtest.h>

#include <string.h>

#include "grid/data/data.h"
#include "tests/support/grid_host.h"

namespace gl {

class GridFixture : public ::testing::Test {
protected:
    RF_INSTANCE* Grid(const char* syntax)
    {
        grid_ = qwt::CompileGrid(syntax);
        if (grid_) {
            rfSetupInstance(grid_);
            if (grid_->groups)
                rfRegroup(grid_);
        }
        return grid_;
    }
    RF_GOB* Object(const char* name)
    {
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, name) == 0)
                return o;
        return nullptr;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
        grid_ = nullptr;
    }
    RF_INSTANCE* grid_ = nullptr;
};

} // namespace gl

#endif
