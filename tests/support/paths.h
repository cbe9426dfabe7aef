// Where the tests find the program, the repository and its EPD suites.
#pragma once

#include <string>

std::string quelmark_binary();
// The same program with a clock the test sets (engine_session::set_clock).
std::string fake_clock_binary();
std::string source_dir();
std::string suites_dir();
