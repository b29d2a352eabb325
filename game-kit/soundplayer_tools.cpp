// soundplayer_tools.cpp: placeholder until the menu work lands.
#include "soundplayer.h"

int power_bar(std::string, int, int, int, float) { return -100; }
int direction_bar(std::string, int, int, int, float) { return -100; }
void learn_sounds(std::string) {}
