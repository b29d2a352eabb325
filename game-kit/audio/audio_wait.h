// audio_wait.h: the one wait step every blocking loop of the engine calls on
// the main thread, and again before the seconds it returns have passed. The
// engine starts no threads for its sounds, so what they do over time (loads
// left for later, fades) happens here, and the output rests from here.
#pragma once

// Runs every client in the order they were added, then lets the output rest
// when nothing plays; the seconds until the next step is due.
double audio_wait_step();

// One step of a client; the seconds until it needs the next.
using wait_client = double (*)();
// Each client is added once (adding it again changes nothing) and stays for
// the process.
void add_wait_client(wait_client step);
