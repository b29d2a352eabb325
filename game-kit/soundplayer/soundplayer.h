// soundplayer.h: background and blocking playback, fades, and the tools the
// player works by ear (power bar, direction bar, sound learning, HRTF chooser).
#pragma once

#include <string>

class sound;

// Background and blocking playback.
bool play_sound(std::string so); // plays the file to its end in the background
bool play_sound(sound* so);      // takes ownership of a loaded sound
void sound_cleanup();            // destroys every background sound
bool play_sound_wait(sound* s);
bool play_sound_wait(std::string s);
void fade(sound* s, int start, int end, float time); // blocking; stops s at the end

// Interactive sound tools.
int power_bar(std::string soundstring, int p, int min, int max, float wait);
int direction_bar(std::string soundstring, int d, int min, int max, float wait);
void learn_sounds(std::string dir);

// The HRTF chooser: demonstrates data sets with file_name circling the
// listener; returns the chosen set's identifier, "" when none was chosen.
std::string hrir_test(std::string file_name);
