// Where the tests find the program, the repository and its EPD suites.
#pragma once

#include <string>

std::string quelmark_binary();
std::string source_dir();
std::string suites_dir();
