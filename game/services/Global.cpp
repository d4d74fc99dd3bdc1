/*
 * Defines the program-wide region text, region number and title with their start values.
 */
#include "game/services/Global.h"

namespace Global {

const char REGION_STRING_BUILD[33] = "EU                              ";
const char* REGION_STRING_WII = REGION_STRING_BUILD;
int GAME_REGION = 0;
String GAME_TITLE("Kelvarine - Brantel");

}  // namespace Global
