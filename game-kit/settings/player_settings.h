// player_settings.h: what the player sets for the whole process: the music
// and effects volumes, the built-in voice's speed, whether menus say where
// an item stands and whether speech is shown in braille. A change takes effect at once and, once a settings file has
// been named, is saved there at once.
//
// Settings, by name: "music_volume" and "effects_volume" in percent, 0 .. 100
// in steps of 10 (100 as recorded, each step 3 dB less, 0 silence; effects
// are every mixer but "music", and the 3D sounds); "voice_rate", the built-in
// voice's words a minute, 80 .. 450 (175); "say_positions", 0 or 1 (0);
// "braille", 0 or 1 (1): every spoken text shown on the braille display.
#pragma once

#include <string>

class screen_reader;

// Reads path's name=value lines (unknown ones are passed over) and saves
// every later change there. False when the defaults are in use: the file was
// missing, or broken (a value that is no number or out of range, not a
// regular file, larger than 4 KiB), and then it is replaced by the defaults.
bool load_settings(std::string path);

// 0 for an unknown name.
double get_setting(std::string name);
// False, changing nothing, for an unknown name or a value out of range; a
// value in range is rounded to the setting's step.
bool set_setting(std::string name, double value);

// which: "music" or "effects"; steps limited to -10 .. 10. Applies, saves and
// says the level reached ("Music 70 percent"), interrupting, as news that
// repeat_last passes over; at either end the level is said all the same.
// True when the level moved; false at an end, or for another name (nothing
// said).
bool change_volume(const std::string& which, int steps, screen_reader& sr);

bool say_positions();
