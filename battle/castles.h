// Capturing castles next to a unit that arrives, and the reinforcements they bring.
#pragma once

void check_castles();
