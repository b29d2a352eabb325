// url_opener.h: opening an address with the system's default handler. One
// source per platform implements open_url (url_opener_<os>.cpp).
#pragma once

#include <string>

// True when the handler started and reported success. Returns without
// waiting for the browser.
bool open_url(std::string url);

// Whether an address may be handed to a handler at all: not empty, not
// starting with "-" (an opener would read it as an option), and without a NUL
// byte (which would cut it short).
bool openable_address(const std::string& url);
