/*
 * Edits a list of NAME=value strings in place, comparing the name together with its "=", so that
 * setting PATH leaves PATHEXT=x alone.
 */
#include "process.h"

void setVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    for (std::string& entry : env) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    }
    env.push_back(prefix + value);
}

void removeVariable(std::vector<std::string>& env, const std::string& name) {
    const std::string prefix = name + "=";
    std::vector<std::string> kept;
    for (const std::string& entry : env) {
        // Every match is dropped, duplicates included; the rest keep their order.
        if (entry.compare(0, prefix.size(), prefix) != 0) {
            kept.push_back(entry);
        }
    }
    env = kept;
}
