/* The writer's round trip, checked for every text the grid-model tests compile: W1 (Describe
 * "rowframe.syntax" of the compiled grid) begins with the release line, compiles, writes back
 * byte for byte, and the records of its compile equal those of the original, compared by a walk
 * over the compiler's keyword tables (so every keyword is covered). */
#ifndef QW_TESTS_GRID_MODEL_ROUND_TRIP_H
#define QW_TESTS_GRID_MODEL_ROUND_TRIP_H

#include <string>
#include <vector>
#include "grid/model/model.h"

/* Describe "rowframe.syntax" as a string ("<null>" when there is no answer). */
std::string writtenSyntax(RF_INSTANCE* grid);
/* The differences between two compiled grids, one line each (empty when the records agree). */
std::vector<std::string> recordDifferences(RF_INSTANCE* a, RF_INSTANCE* b);
/* Expects the round trip to hold for a compiled grid (what names the case in messages). */
void expectRoundTrip(RF_INSTANCE* compiled, const char* what);

#endif
