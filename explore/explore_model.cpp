/*
 * Keeps a path of folders and derives the sorted entries, the counts and the selection from it.
 * Moves that change the folder edit path_ first and then call load, which takes the old length of
 * below_ as the number of counts it can keep. The tree walks keep their own stacks, so a deep tree
 * does not exhaust the call stack.
 */
#include "explore_model.h"

#include <algorithm>

ExploreModel::ExploreModel(Tree::SNode* root) : path_{root} {
    load(nullptr);
}

void ExploreModel::load(const Tree::SNode* keepSelected) {
    Tree::SNode* folder = current();
    entries_.clear();
    entries_.reserve(folder->getNbChild());
    for (unsigned i = 0; i < folder->getNbChild(); ++i) {
        entries_.push_back(folder->getChild(static_cast<int>(i)));
    }
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const Tree::SNode* a, const Tree::SNode* b) { return a->weight > b->weight; });
    // Folders just entered (the end of the path) are counted, the deepest first, each from
    // the one below it, so that every node is visited once however long the chain; those
    // the path kept keep their count.
    const std::size_t counted = std::min(below_.size(), path_.size());
    // Going from a path of 1 folder to one of 4 leaves counted at 1, so indexes 3, 2 and 1 are
    // filled in that order. After a move up nothing is left to count.
    below_.resize(path_.size());
    for (std::size_t i = path_.size(); i-- > counted;) {
        if (i + 1 == path_.size()) {
            below_[i] = CountBelow(path_[i]);
            continue;
        }
        std::size_t sum = below_[i + 1];
        for (unsigned k = 0; k < path_[i]->getNbChild(); ++k) {
            Tree::SNode* child = path_[i]->getChild(static_cast<int>(k));
            // The child on the path adds only itself, its subtree being in sum already. With 10
            // nodes below it and two siblings holding 0 and 4, the result is 10 + 1 + 1 + 5 = 17.
            sum += 1 + (child == path_[i + 1] ? 0 : CountBelow(child));
        }
        below_[i] = sum;
    }
    selected_ = entries_.empty() ? -1 : 0;
    for (std::size_t i = 0; keepSelected && i < entries_.size(); ++i) {
        if (entries_[i] == keepSelected) {
            selected_ = static_cast<int>(i);
        }
    }
}

void ExploreModel::moveSelection(int delta) {
    if (entries_.empty()) {
        return;
    }
    // The sum is made in long long so that a large delta cannot overflow. With 10 entries, 7
    // selected and a delta of 5, 12 is clamped to 9.
    const long long last = static_cast<long long>(entries_.size()) - 1;
    selected_ =
        static_cast<int>(std::clamp<long long>(selected_ + static_cast<long long>(delta), 0, last));
}

bool ExploreModel::select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return false;
    }
    selected_ = index;
    return true;
}

bool ExploreModel::enterSelected() {
    if (selected_ < 0 || !IsFolder(entries_[static_cast<std::size_t>(selected_)])) {
        return false;
    }
    path_.push_back(entries_[static_cast<std::size_t>(selected_)]);
    load(nullptr);
    return true;
}

bool ExploreModel::enterTowards(const Tree::SNode* node) {
    std::vector<Tree::SNode*> chain = ChainBelow(current(), node);
    if (!chain.empty() && !IsFolder(chain.back())) {
        chain.pop_back(); // a file: the folder that holds it
    }
    // Also reached for a file directly in the current folder, whose chain of one was just emptied.
    if (chain.empty()) {
        return false;
    }
    path_.insert(path_.end(), chain.begin(), chain.end());
    load(nullptr);
    return true;
}

bool ExploreModel::up() {
    if (path_.size() == 1) {
        return false;
    }
    const Tree::SNode* left = current();
    path_.pop_back();
    load(left);
    return true;
}

bool ExploreModel::home() {
    if (path_.size() == 1) {
        return false;
    }
    // The selection must be one of the root's entries, which the folder being left may not be when
    // it lies deeper.
    const Tree::SNode* left = path_[1];
    path_.resize(1);
    load(left);
    return true;
}

void ExploreModel::Refresh() {
    // load only compares this pointer with the new entries; when none matches, the first is
    // selected.
    const Tree::SNode* kept =
        selected_ >= 0 ? entries_[static_cast<std::size_t>(selected_)] : nullptr;
    const std::size_t before = below_.back();
    below_.pop_back(); // counted again
    load(kept);
    // The folders above hold the change too.
    for (std::size_t i = 0; i + 1 < below_.size(); ++i) {
        // If the current folder went from 10 nodes to 7, a folder above with 50 gets 47.
        // Subtracting first cannot wrap, since its count includes the old one.
        below_[i] = below_[i] - before + below_.back();
    }
}

std::vector<Tree::SNode*> ChainBelow(Tree::SNode* from, const Tree::SNode* node) {
    struct Frame {
        Tree::SNode* node;
        unsigned next;
    };
    // The stack holds the branch being walked, `from` at the bottom, so on a match it is the chain
    // itself.
    std::vector<Frame> stack{{from, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        if (child == node) {
            std::vector<Tree::SNode*> chain;
            chain.reserve(stack.size());
            for (std::size_t i = 1; i < stack.size(); ++i) {
                chain.push_back(stack[i].node);
            }
            chain.push_back(child);
            return chain;
        }
        if (child->getNbChild() > 0) {
            stack.push_back({child, 0}); // may move top
        }
    }
    return {};
}

std::size_t CountBelow(Tree::SNode* node) {
    std::size_t count = 0;
    std::vector<Tree::SNode*> todo{node};
    while (!todo.empty()) {
        Tree::SNode* n = todo.back();
        todo.pop_back();
        // Children are counted when their parent is taken, so leaves need no place in the list.
        count += n->getNbChild();
        for (unsigned i = 0; i < n->getNbChild(); ++i) {
            Tree::SNode* child = n->getChild(static_cast<int>(i));
            if (child->getNbChild() > 0) {
                todo.push_back(child);
            }
        }
    }
    return count;
}
