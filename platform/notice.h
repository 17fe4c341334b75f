// The handheld's notice of a fatal error, which the fatal path (platform/log.h) shows before it
// shuts everything down: the log is out of the player's sight there.
#pragma once

// Five times straight onto the screen, if there is one: red text on black once the font is open,
// a red screen before.
void show_fatal_notice();
