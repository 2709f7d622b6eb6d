#!/usr/bin/env bash
# Runs the copy of the controls' test program whose name Wine's per-program settings know
# (HKCU\Software\Wine\AppDefaults\<program>.exe, value Version) with an older Windows version set for
# that name alone, in the test session's prefix, with QW_EXPECT_OLDER_WINDOWS set so that its
# older-version tests fail instead of skipping when the version did not take.
# Arguments: the Wine version name (win31, nt351, ...), the program (a full path), its arguments.
set -euo pipefail
version=$1
program=$2
shift 2
name=$(basename "$program")
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" /v Version /d "$version" /f >/dev/null 2>&1 </dev/null
cd "$(dirname "$program")"
QW_EXPECT_OLDER_WINDOWS=1 wine "$program" "$@"
