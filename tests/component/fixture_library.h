// The class library of the component tests: one non-visual class "comp" with a plain property,
// one that starts at kStartValue, two accessor properties over the plain one, routines of the value kinds a host passes (each answers its
// argument, the long one plus 1), a routine that writes its by-reference argument and one that
// raises a runtime error (a division by zero), and of_take, which takes an object of the class
// "compother" of another group; of_definition answers the class's definition (the reflection
// routine called by its routine row) and of_defname that definition's name; the class's binary entry, and the property sets of the class
// (tag = one, colour = red) and of il_start (unit = cm).
#ifndef QW_TESTS_COMPONENT_FIXTURE_LIBRARY_H
#define QW_TESTS_COMPONENT_FIXTURE_LIBRARY_H

#include <stddef.h>

#include <string>

namespace comptest {

constexpr const char* kFixtureClass = "comp";
constexpr const char* kFixtureApplication = "compapp";
constexpr const char* kOtherClass = "compother";
// What of_take answers.
constexpr long kTakenOther = 7;
constexpr const char* kFixtureFile = "component_fixture.qwl";
// What the routine of_setref stores in its by-reference argument.
constexpr long kStoredByReference = 42;
// The class's binary entry ("comp.bin") as hexadecimal text.
constexpr const char* kBinaryEntryText = "001FA0FF";
// Accessor properties: kTwiceProperty reads as twice il_plain (its get routine) and sets
// il_plain (its set routine); kReadOnlyProperty has the same get routine and no set routine.
constexpr const char* kTwiceProperty = "il_twice";
constexpr const char* kReadOnlyProperty = "il_readonly";
// The initial value of the field il_start.
constexpr long kStartValue = 77;
// The number a division by zero is reported with (its normalised number).
constexpr unsigned kDivideByZero = 1;

// The fields "comp" inherits (those of the system's non-visual class), before its own.
size_t inherited_field_count();

// Writes the library; false when it cannot be written.
bool write_fixture_library(const std::string& path);

}  // namespace comptest

#endif
