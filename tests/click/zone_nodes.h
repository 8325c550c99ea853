// Zones refer to nodes: the click tests make a node for each name they register, children
// of one root that lives until the test program ends.
#pragma once

#include "Tree.h"

namespace clicktest {

// A node named `name`, valid until the program ends.
inline const Tree::SNode* NodeNamed(const char* name) {
    static Tree* names = [] {
        auto* t = new Tree;
        t->addRoot("names");
        return t;
    }();
    return names->getRoot()->addChild(name);
}

} // namespace clicktest
