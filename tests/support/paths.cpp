/*
 * Turns path macros, defined outside this code, into strings for the tests.
 */
#include "support/paths.h"

std::string quelmark_binary() { return QUELMARK_BINARY; }
std::string fake_clock_binary() { return QUELMARK_FAKE_CLOCK_BINARY; }
std::string source_dir() { return QUELMARK_SOURCE_DIR; }
std::string suites_dir() { return QUELMARK_SUITES_DIR; }
