// debug_messages.h: whether failures the game keeps quiet for the player are
// written to the log for whoever debugs it: always in kiv-run, in the game
// only when its arguments hold "--debug". Set once at start.
#pragma once

void set_debug_messages(bool on);
bool debug_messages();
