#include "battle/castles.h"
void check_castles() {}
