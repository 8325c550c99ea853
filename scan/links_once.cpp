// Hard links weighed once: a pass over the finished tree, since only then is the
// pre-order of every name known, whatever thread found it.

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "walk.h"

namespace scan {

void WeighLinksOnce(Tree::SNode* root, std::vector<LinkNote>& notes) {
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
    std::vector<Tree::SNode*> todo{root};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        if (auto it = group.find(node); it != group.end()) {
            if (seen[it->second]) {
                node->weight = 0;
            }
            seen[it->second] = true;
        }
        for (unsigned i = node->getNbChild(); i-- > 0;) {
            todo.push_back(node->getChild(static_cast<int>(i)));
        }
    }
    SumSubtree(root);
}

} // namespace scan
