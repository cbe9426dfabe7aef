// Seeds the standard random generator from the time of day.
#pragma once

// Logs "Random seed: %d\n" and seeds rand with the time in seconds.
void seed_random();
