// Hard links weighed once: a pass over the finished tree, since only then is the
// pre-order of every name known, whatever thread found it.

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "walk.h"

namespace scan {

void WeighLinksOnce(Tree::SNode* root, std::vector<LinkNote>& notes, bool ownParts) {
    std::sort(notes.begin(), notes.end(), [](const LinkNote& a, const LinkNote& b) {
        return std::tie(a.volume, a.fileId) < std::tie(b.volume, b.fileId);
    });
    std::unordered_map<Tree::SNode*, std::size_t> group; // node to its file's number
    std::size_t files = 0;
    for (std::size_t i = 0; i < notes.size();) {
        std::size_t j = i + 1;
        while (j < notes.size() && notes[j].volume == notes[i].volume &&
               notes[j].fileId == notes[i].fileId) {
            ++j;
        }
        if (j - i > 1) {
            for (std::size_t k = i; k < j; ++k) {
                group[notes[k].node] = files;
            }
            ++files;
        }
        i = j;
    }
    if (files == 0) {
        return;
    }
    std::vector<bool> seen(files, false);
    // Pre-order, each directory's own part taken before its entries change, its sum
    // formed again once they are done.
    struct Frame {
        Tree::SNode* node;
        unsigned next;
        double own;
    };
    auto ownPart = [ownParts](Tree::SNode* node) {
        if (!ownParts) {
            return 0.0;
        }
        double entries = 0.0;
        for (unsigned i = 0; i < node->getNbChild(); ++i) {
            entries += node->getChild(static_cast<int>(i))->weight;
        }
        return node->weight - entries;
    };
    auto mark = [&](Tree::SNode* node) {
        if (auto it = group.find(node); it != group.end()) {
            if (seen[it->second]) {
                node->weight = 0;
            }
            seen[it->second] = true;
        }
    };
    mark(root);
    if (root->getNbChild() == 0) {
        return;
    }
    std::vector<Frame> stack{{root, 0, ownPart(root)}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->getNbChild()) {
            Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
            mark(child);
            if (child->getNbChild() != 0) {
                stack.push_back({child, 0, ownPart(child)});
            }
            continue;
        }
        double sum = top.own;
        for (unsigned i = 0; i < top.node->getNbChild(); ++i) {
            sum += top.node->getChild(static_cast<int>(i))->weight;
        }
        top.node->weight = sum;
        stack.pop_back();
    }
}

} // namespace scan
