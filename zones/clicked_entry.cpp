#include "clicked_entry.h"

#include <cstdio>

#include "platform.h"

namespace {

const char* const kVariables[] = {"DISKTREE_PATH", "DISKTREE_BYTES",      "DISKTREE_KIND",
                                  "DISKTREE_ROOT", "DISKTREE_ROOT_BYTES", "DISKTREE_SOURCE"};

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
    // The tree has no parent links: a pre-order walk that keeps only the nodes on the way
    // down, and spells the path once the node is found (a click answers in milliseconds
    // even at a million entries).
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
    };
    std::vector<Frame> stack{{root, 0}};
    bool found = node == root;
    while (!found && !stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        if (child == node) {
            stack.push_back({child, 0});
            found = true;
        } else if (child->getNbChild() != 0) {
            stack.push_back({child, 0});
        }
    }
    if (!found) {
        return false;
    }
    std::string spelled = RootPath(root);
    for (std::size_t i = 1; i < stack.size(); ++i) {
        // "/" as the root gives "/usr", not "//usr" (on Windows C:\ gives C:\Windows).
        if (!IsPathSeparator(spelled.back())) {
            spelled += '/';
        }
        spelled += stack[i].node->getName();
    }
    path = std::move(spelled);
    return true;
}

const TreeOrigin* treeOrigin = nullptr;

std::vector<EnvironmentChange> ClickEnvironment(Tree* tree, const Tree::SNode* node,
                                                const TreeOrigin* origin) {
    std::vector<EnvironmentChange> changes;
    std::string path;
    if (tree && NodePath(*tree, node, path)) {
        const Tree::SNode* root = tree->getRoot();
        changes.push_back({kVariables[0], path});
        changes.push_back({kVariables[1], Bytes(node->weight)});
        const EntryKind kind = origin ? origin->kind(node) : KindOfEntry(path.c_str());
        changes.push_back({kVariables[2], std::string(EntryKindName(kind))});
        changes.push_back({kVariables[3], RootPath(root)});
        changes.push_back({kVariables[4], Bytes(root->weight)});
        changes.push_back(
            {kVariables[5], origin ? std::optional<std::string>(origin->file) : std::nullopt});
        return changes;
    }
    for (const char* name : kVariables) {
        changes.push_back({name, std::nullopt});
    }
    return changes;
}
