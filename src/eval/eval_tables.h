// Tables read only by the evaluation; built by init_tables.
#pragma once

void init_eval_tables();
