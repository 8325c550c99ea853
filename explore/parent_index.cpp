/*
 * Finds parents by address. Build walks the tree and records each stretch of adjacent siblings as
 * a run, parentOf binary-searches the sorted runs, and chain climbs by repeated parentOf calls.
 * Build must come first: with no runs, parentOf returns null.
 */
#include "parent_index.h"

#include <algorithm>

namespace {

std::uintptr_t Address(const Tree::SNode* node) {
    return reinterpret_cast<std::uintptr_t>(node);
}

} // namespace

void ParentIndex::Build(Tree::SNode* root) {
    runs_.clear();
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* folder = todo.back();
        todo.pop_back();
        const unsigned n = folder->getNbChild();
        for (unsigned i = 0; i < n;) {
            Tree::SNode* first = folder->getChild(static_cast<int>(i));
            unsigned j = i + 1;
            // Extends the run while the next child sits right after the last: children at slots 0,
            // 1, 2 and 7 give two runs, of 3 and of 1.
            while (j < n && folder->getChild(static_cast<int>(j)) == first + (j - i)) {
                ++j;
            }
            runs_.push_back({Address(first), j - i, folder});
            i = j;
        }
        for (unsigned i = 0; i < n; ++i) {
            Tree::SNode* child = folder->getChild(static_cast<int>(i));
            if (child->getNbChild() > 0) {
                todo.push_back(child);
            }
        }
    }
    std::sort(runs_.begin(), runs_.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
}

Tree::SNode* ParentIndex::parentOf(const Tree::SNode* node) const {
    const std::uintptr_t at = Address(node);
    // The run just before the first one starting past `at` is the only one that can hold it.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), at,
                                  [](std::uintptr_t a, const Run& run) { return a < run.first; });
    if (after == runs_.begin()) {
        return nullptr;
    }
    const Run& run = *(after - 1);
    const std::uintptr_t offset = at - run.first;
    // Rejects addresses inside a node or past the run: with a count of 3, offsets of 0, 1 and 2
    // nodes pass, 3 does not.
    if (offset % sizeof(Tree::SNode) != 0 || offset / sizeof(Tree::SNode) >= run.count) {
        return nullptr;
    }
    return run.parent;
}

std::vector<Tree::SNode*> ParentIndex::chain(const Tree::SNode* from,
                                             const Tree::SNode* node) const {
    std::vector<Tree::SNode*> up;
    Tree::SNode* parent = nullptr;
    for (const Tree::SNode* at = node; at && at != from; at = parent) {
        parent = parentOf(at);
        if (!parent) {
            return {}; // reached the root without passing `from`
        }
        up.push_back(const_cast<Tree::SNode*>(at));
    }
    if (node == from || !node) {
        return {};
    }
    std::reverse(up.begin(), up.end());
    return up;
}
