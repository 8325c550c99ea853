#include "clicked_entry.h"

#include <cstdio>

#include "entry_kind.h"

namespace {

const char* const kVariables[] = {"DISKTREE_PATH", "DISKTREE_BYTES", "DISKTREE_KIND",
                                  "DISKTREE_ROOT", "DISKTREE_ROOT_BYTES"};

std::string RootPath(const Tree::SNode* root) {
    const std::string name = root->getName();
    return name.empty() ? "." : name;
}

// Weights are whole numbers of bytes held in a double.
std::string Bytes(double weight) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", weight < 0 ? 0.0 : weight);
    return buffer;
}

} // namespace

bool NodePath(Tree& tree, const Tree::SNode* node, std::string& path) {
    Tree::SNode* root = tree.getRoot();
    if (!root || !node) {
        return false;
    }
    std::string walk = RootPath(root);
    if (node == root) {
        path = walk;
        return true;
    }
    // The tree has no parent links: a pre-order walk with one path that grows and shrinks.
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
        std::size_t pathLength;
    };
    std::vector<Frame> stack{{root, 0, walk.size()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        walk.resize(top.pathLength);
        // "/" as the root gives "/usr", not "//usr".
        if (walk.back() != '/') {
            walk += '/';
        }
        walk += child->getName();
        if (child == node) {
            path = walk;
            return true;
        }
        if (child->getNbChild() != 0) {
            stack.push_back({child, 0, walk.size()});
        }
    }
    return false;
}

std::vector<EnvironmentChange> ClickEnvironment(Tree* tree, const Tree::SNode* node) {
    std::vector<EnvironmentChange> changes;
    std::string path;
    if (tree && NodePath(*tree, node, path)) {
        const Tree::SNode* root = tree->getRoot();
        changes.push_back({kVariables[0], path});
        changes.push_back({kVariables[1], Bytes(node->weight)});
        changes.push_back({kVariables[2], std::string(EntryKindName(KindOfEntry(path.c_str())))});
        changes.push_back({kVariables[3], RootPath(root)});
        changes.push_back({kVariables[4], Bytes(root->weight)});
        return changes;
    }
    for (const char* name : kVariables) {
        changes.push_back({name, std::nullopt});
    }
    return changes;
}
