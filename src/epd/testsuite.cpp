#include "epd/testsuite.h"

void run_testsuite(board*, const char*) {}
void log_testsuite(const char*) {}
