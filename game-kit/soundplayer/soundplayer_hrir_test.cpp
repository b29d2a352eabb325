// soundplayer_hrir_test.cpp: the HRTF chooser. A menu of data sets, each
// demonstrated by a sound circling the listener, returns the one chosen.
#include "soundplayer.h"

#include "../allegro_stuff/keyboard.h"
#include "../menu_helper/menu_helper.h"
#include "../misc/log.h"
#include "../misc/rest.h"
#include "../misc/stop_request.h"
#include "../sound3d/sound3d.h"

#include <allegro5/allegro.h>

#include <memory>
#include <vector>

namespace {
struct hrir {
    std::string id;
    std::string sex;
    std::string build;
};

constexpr int num_hrirs = 51;

const hrir hrirs[num_hrirs] = {
    {"IRC_1002", "Male", "Long curly hair"},
    {"IRC_1003", "Male", "Very short hair"},
    {"IRC_1004", "Male", "Short hair"},
    {"IRC_1005", "Male", "Short hair"},
    {"IRC_1006", "Male", "Short hair"},
    {"IRC_1007", "Male", "Short hair"},
    {"IRC_1008", "Male", "Short hair"},
    {"IRC_1009", "Female", "Middle long hair"},
    {"IRC_1012", "Male", "Bulky"},
    {"IRC_1013", "Male", "Short hair"},
    {"IRC_1014", "Female", "Long hair"},
    {"IRC_1015", "Female", "Short hair"},
    {"IRC_1016", "Female", "Bulky"},
    {"IRC_1017", "Male", "Short hair with beard"},
    {"IRC_1018", "Male", "Middle length hair"},
    {"IRC_1020", "Male", "Middle length hair"},
    {"IRC_1021", "Male", "Crewcut hair"},
    {"IRC_1022", "Female", "Middle length hair"},
    {"IRC_1023", "Male", "Short hair"},
    {"IRC_1025", "Female", "Very short, straight hair"},
    {"IRC_1026", "Male", "Short hair"},
    {"IRC_1028", "Female", "Long tied up hair"},
    {"IRC_1029", "Female", "Long hair"},
    {"IRC_1030", "Male", "Short hair"},
    {"IRC_1031", "Male", "Long hair and bulky"},
    {"IRC_1032", "Male", "Short hair"},
    {"IRC_1033", "Male", "Short hair"},
    {"IRC_1034", "Male", "Long hair and bulky"},
    {"IRC_1037", "Male", "Bulky"},
    {"IRC_1038", "Male", "Short hair"},
    {"IRC_1039", "Female", "Short hair"},
    {"IRC_1040", "Male", "Short hair"},
    {"IRC_1041", "Male", "Long hair"},
    {"IRC_1042", "Male", "Bulky"},
    {"IRC_1043", "Male", "Long hair"},
    {"IRC_1044", "Male", "Short hair"},
    {"IRC_1045", "Female", "Short hair"},
    {"IRC_1046", "Female", "Long hair"},
    {"IRC_1047", "Male", "Short hair"},
    {"IRC_1048", "Female", "Long hair"},
    {"IRC_1049", "Female", "Short hair"},
    {"IRC_1050", "Male", "Short hair"},
    {"IRC_1051", "Female", "Long hair"},
    {"IRC_1052", "Female", "Curvy"},
    {"IRC_1053", "Female", "Short hair"},
    {"IRC_1054", "Male", "Short hair"},
    {"IRC_1055", "Male", "Bulky"},
    {"IRC_1056", "Female", "Long hair"},
    {"IRC_1057", "Male", "Short hair"},
    {"IRC_1058", "Male", "Short hair"},
    {"IRC_1059", "Male", "Short hair"},
};

// Once around the listener clockwise seen from above (+y ahead, +x right),
// one step every 40 ticks; it then stays front left.
struct waypoint {
    int tick;
    float x, y;
};
const waypoint circle[] = {{40, 1, 1},    {80, 1, 0},   {120, 1, -1}, {160, 0, -1},
                           {200, -1, -1}, {240, -1, 0}, {280, -1, 1}};

constexpr int demo_ticks = 321;
constexpr double tick_seconds = 0.05;

// Plays one demo; true when the player chose this data set (Enter), false
// after Space or the last tick.
bool demonstrate(sound3d& demo) {
    // A keyboard of its own: the Enter that started the demo in the menu,
    // still queued, must not count as the choice.
    keyboard kb;
    demo.set_coords(0, 1, 0);
    demo.play();
    bool chosen = false;
    for (int tick = 1; tick <= demo_ticks && !stop_requested(); ++tick) {
        rest_for(tick_seconds); // other sounds' fades go on meanwhile
        if (kb.key_pressed(ALLEGRO_KEY_SPACE))
            break;
        if (kb.key_pressed(ALLEGRO_KEY_ENTER)) {
            chosen = true;
            break;
        }
        for (const waypoint& w : circle) {
            if (tick == w.tick)
                demo.set_coords(w.x, w.y, 0);
        }
    }
    demo.stop();
    return chosen;
}
} // namespace

std::string hrir_test(std::string file_name) {
    std::vector<std::string> items;
    for (const hrir& h : hrirs)
        items.push_back(h.sex + ", " + h.build);
    items.push_back("Back to previous menu");
    std::unique_ptr<dynamic_menu> menu(create_menu(items, {}, {}, {}));
    int result = menu->run_extended("",
                                    "Use your arrow keys to navigate the menu, and enter to play a demo of the hrtf "
                                    "sample. Pressing space while the sample is playing will stop it. Press enter at "
                                    "any time while the sample is playing to choose this sample as preferred.",
                                    1, true);
    sound3d demo;
    if (!demo.load(file_name)) {
        log("error3!\n");
        return "";
    }
    demo.set_loops(true);
    sound3d::set_listener_ori(0, 1, 0, 0, 0, 1);
    sound3d::set_listener_coords(0, 0, 0);
    bool chosen = false;
    while (result >= 1 && result <= num_hrirs && !chosen) {
        if (!sound3d::set_hrtf(true, hrirs[result - 1].id))
            return "";
        chosen = demonstrate(demo);
        if (!chosen)
            result = menu->run_extended("", "", static_cast<unsigned int>(result), false);
    }
    if (result >= 1 && result <= num_hrirs)
        return hrirs[result - 1].id;
    return "";
}
