/*
 * Scans a node's direct children in order and returns the first exact name match.
 */
#include "tree_nodes.h"

Tree::SNode* childNamed(Tree::SNode* node, const std::string& name) {
    for (unsigned int i = 0; i < node->getNbChild(); ++i) {
        if (name == node->getChild(static_cast<int>(i))->getName()) {
            return node->getChild(static_cast<int>(i));
        }
    }
    return nullptr;
}
