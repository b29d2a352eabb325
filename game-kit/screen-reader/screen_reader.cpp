// screen_reader.cpp: placeholder until the speech work lands.
#include "screen_reader.h"

int screen_reader::classes = 0;

screen_reader::screen_reader() { ++classes; }
screen_reader::~screen_reader() { --classes; }
bool screen_reader::speak_any(std::string) { return false; }
bool screen_reader::speak_any_interrupt(std::string) { return false; }
bool screen_reader::nvda_is_available() { return false; }
bool screen_reader::speak_nvda(std::string) { return false; }
bool screen_reader::speak_nvda_interrupt(std::string) { return false; }
bool screen_reader::jaws_is_available() { return false; }
bool screen_reader::speak_jaws(std::string) { return false; }
bool screen_reader::speak_jaws_interrupt(std::string) { return false; }
bool screen_reader::wineyes_is_available() { return false; }
bool screen_reader::speak_wineyes(std::string) { return false; }
bool screen_reader::speak_wineyes_interrupt(std::string) { return false; }
bool screen_reader::sa_is_available() { return false; }
bool screen_reader::speak_sa(std::string) { return false; }
bool screen_reader::speak_sa_interrupt(std::string) { return false; }
bool screen_reader::sapi_is_available() { return false; }
bool screen_reader::speak_sapi(std::string) { return false; }
bool screen_reader::speak_sapi_interrupt(std::string) { return false; }
bool screen_reader::dolphin_is_available() { return false; }
bool screen_reader::speak_dolphin(std::string) { return false; }
bool screen_reader::speak_dolphin_interrupt(std::string) { return false; }
bool screen_reader::vo_is_available() { return false; }
bool screen_reader::speak_vo(std::string) { return false; }
bool screen_reader::speak_vo_interrupt(std::string) { return false; }
bool screen_reader::sd_is_available() { return false; }
bool screen_reader::speak_sd(std::string) { return false; }
bool screen_reader::speak_sd_interrupt(std::string) { return false; }
