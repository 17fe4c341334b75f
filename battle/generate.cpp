#include "battle/generate.h"
void generate_battlefield() {}
void place_home_armies() {}
