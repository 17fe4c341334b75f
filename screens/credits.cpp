#include "screens/credits.h"
void show_credits() {}
