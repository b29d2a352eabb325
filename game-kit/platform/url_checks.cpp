// url_checks.cpp: the checks every platform's open_url makes first.
#include "url_opener.h"

#include "../misc/file_checks.h"

bool openable_address(const std::string& url) { return !url.empty() && url[0] != '-' && !has_nul(url); }
