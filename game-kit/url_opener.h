// url_opener.h: opening an address with the system's default handler. One
// source per platform implements it (platform/url_opener_<os>.cpp).
#pragma once

#include <string>

// True when the handler started and reported success. Returns without
// waiting for the browser.
bool open_url(std::string url);
