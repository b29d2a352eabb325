// screen_reader_bindings.cpp: class kiv.screen_reader.
#include "script_interface.h"

#include "../game-kit/screen-reader/screen_reader.h"

void register_screen_reader(bind::namespace_builder& kiv) {
    kiv.begin_class<screen_reader>("screen_reader")
        .constructor<>()
        .method<&screen_reader::speak_any>("speak_any")
        .method<&screen_reader::speak_any_interrupt>("speak_any_interrupt")
        .method<&screen_reader::repeat_last>("repeat_last")
        .method<&screen_reader::stop>("stop")
        .property<&screen_reader::last_text>("last_text")
        .property<&screen_reader::interrupts>("interrupts")
        .method<&screen_reader::braille>("braille")
        .property<&screen_reader::has_braille>("has_braille")
        .method<&screen_reader::nvda_is_available>("nvda_is_available")
        .method<&screen_reader::speak_nvda>("speak_nvda")
        .method<&screen_reader::speak_nvda_interrupt>("speak_nvda_interrupt")
        .method<&screen_reader::jaws_is_available>("jaws_is_available")
        .method<&screen_reader::speak_jaws>("speak_jaws")
        .method<&screen_reader::speak_jaws_interrupt>("speak_jaws_interrupt")
        .method<&screen_reader::wineyes_is_available>("wineyes_is_available")
        .method<&screen_reader::speak_wineyes>("speak_wineyes")
        .method<&screen_reader::speak_wineyes_interrupt>("speak_wineyes_interrupt")
        .method<&screen_reader::sa_is_available>("sa_is_available")
        .method<&screen_reader::speak_sa>("speak_sa")
        .method<&screen_reader::speak_sa_interrupt>("speak_sa_interrupt")
        .method<&screen_reader::sapi_is_available>("sapi_is_available")
        .method<&screen_reader::speak_sapi>("speak_sapi")
        .method<&screen_reader::speak_sapi_interrupt>("speak_sapi_interrupt")
        .method<&screen_reader::dolphin_is_available>("dolphin_is_available")
        .method<&screen_reader::speak_dolphin>("speak_dolphin")
        .method<&screen_reader::speak_dolphin_interrupt>("speak_dolphin_interrupt")
        .method<&screen_reader::vo_is_available>("vo_is_available")
        .method<&screen_reader::speak_vo>("speak_vo")
        .method<&screen_reader::speak_vo_interrupt>("speak_vo_interrupt")
        .method<&screen_reader::sd_is_available>("sd_is_available")
        .method<&screen_reader::speak_sd>("speak_sd")
        .method<&screen_reader::speak_sd_interrupt>("speak_sd_interrupt")
        .end_class();
}
