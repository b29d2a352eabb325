// sound.cpp: placeholder until the audio work lands.
#include "sound.h"

sound::sound() : looping(false), panval(0), gainval(0), pitchval(100), paused(false), active(false), si(nullptr) {}
sound::~sound() = default;
bool sound::load(std::string, std::string) { return false; }
double sound::get_pan() const { return panval; }
bool sound::set_pan(double) { return false; }
void sound::set_pan_noreturn(double v) { set_pan(v); }
double sound::get_gain() const { return gainval; }
bool sound::set_gain(double) { return false; }
void sound::set_gain_noreturn(double v) { set_gain(v); }
double sound::get_pitch() const { return pitchval; }
bool sound::set_pitch(double) { return false; }
void sound::set_pitch_noreturn(double v) { set_pitch(v); }
bool sound::get_loop() const { return looping; }
bool sound::set_loop(bool) { return false; }
void sound::set_loop_noreturn(bool v) { set_loop(v); }
bool sound::play() { return false; }
bool sound::stop() { return false; }
bool sound::pause() { return false; }
bool sound::is_playing() const { return false; }
bool sound::get_paused() const { return paused; }
bool sound::get_active() const { return active; }
void sound::preload(std::vector<std::string>) {}
double sound::pan(double) { return 0; }
double sound::dB2lin(double) { return 1; }
void sound::log(std::string) {}
