// keys_bindings.cpp: the read-only namespace kiv.keys, registered last.
#include "script_interface.h"

#include "key_codes.h"

void register_keys(bind::namespace_builder& kiv, int* key_codes) {
    auto keys = kiv.begin_namespace("keys");
    for (std::size_t k = 0; k < key_code_names.size(); ++k)
        keys.variable(key_code_names[k].name, &key_codes[k], false);
}
