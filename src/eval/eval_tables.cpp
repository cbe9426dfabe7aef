#include "eval/eval_tables.h"

void init_eval_tables() {}
