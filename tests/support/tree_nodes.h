// Finding nodes of a scanned tree by name in the tests.
#pragma once

#include <string>

#include "Tree.h"

// The first child of `node` named `name`; nullptr when it has none.
Tree::SNode* childNamed(Tree::SNode* node, const std::string& name);
