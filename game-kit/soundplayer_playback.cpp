// soundplayer_playback.cpp: placeholder until the audio work lands.
#include "soundplayer.h"

#include "allegro_stuff/sound.h"

bool play_sound(std::string) { return false; }
bool play_sound(sound* so) {
    delete so;
    return false;
}
void sound_cleanup() {}
bool play_sound_wait(sound*) { return false; }
bool play_sound_wait(std::string) { return false; }
void fade(sound*, int, int, float) {}
bool play_sound_luabridge(std::string s) { return play_sound(s); }
void soundplayer_play_sound_wait(std::string s) { play_sound_wait(s); }
void soundplayer_play_sound_wait_loaded(sound* s) { play_sound_wait(s); }
void fade_luabridge(sound* s) { fade(s, 0, -50, 2.5f); }
