#include "Tree.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

void* allocOrThrow(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

char* copyName(const char* name) {
    std::size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(allocOrThrow(n));
    std::memcpy(copy, name, n);
    return copy;
}

} // namespace

Tree* tree = nullptr;

Tree::SNode::SNode(const char* nodeName) : name(copyName(nodeName)), children(nullptr) {}

Tree::SNode::SNode(char* nameInBlock, NameInBlock) : name(nameInBlock), children(nullptr) {}

void* Tree::SNode::operator new(std::size_t size) {
    return allocOrThrow(size);
}

void Tree::SNode::operator delete(void* block) {
    std::free(block);
}

Tree::SNode* Tree::SNode::create(const char* nodeName) {
    std::size_t n = std::strlen(nodeName) + 1;
    char* block = static_cast<char*>(allocOrThrow(sizeof(SNode) + n));
    char* nameInBlock = block + sizeof(SNode);
    std::memcpy(nameInBlock, nodeName, n);
    return ::new (block) SNode(nameInBlock, NameInBlock{});
}

Tree::SNode* Tree::SNode::addChild(const char* childName) {
    unsigned int count = getNbChild();
    unsigned int capacity = children ? children->capacity : 0;
    if (count == capacity) {
        unsigned int grown = capacity ? capacity * 2 : 1;
        std::size_t bytes = sizeof(ChildHeader) + grown * sizeof(SNode*);
        void* block = std::realloc(children, bytes);
        if (!block) {
            throw std::bad_alloc();
        }
        children = static_cast<ChildHeader*>(block);
        children->count = count;
        children->capacity = grown;
    }
    // Created before it is counted: a child whose creation fails is not appended.
    SNode* child = create(childName);
    slots()[count] = child;
    children->count = count + 1;
    return child;
}

// Moves this node's children to the end of the work list, last child first so that
// popping visits them in index order, and frees the child array.
void Tree::SNode::releaseChildren(SNode**& todo, unsigned& todoCount, unsigned& todoCap) {
    if (!children) {
        return;
    }
    unsigned int n = children->count;
    if (todoCount + n > todoCap) {
        unsigned int grown = todoCap ? todoCap : 16;
        while (grown < todoCount + n) {
            grown *= 2;
        }
        SNode** bigger = static_cast<SNode**>(std::realloc(todo, grown * sizeof(SNode*)));
        if (!bigger) {
            std::abort(); // a destructor cannot report it, and leaking half a tree is worse
        }
        todo = bigger;
        todoCap = grown;
    }
    for (unsigned int i = 0; i < n; ++i) {
        todo[todoCount++] = slots()[n - 1 - i];
    }
    std::free(children);
    children = nullptr;
}

Tree::SNode::~SNode() {
    // A recursive delete would overflow the stack on a deep tree, so descendants are
    // unlinked into a work list and deleted childless, depth-first, lower indexes first.
    SNode** todo = nullptr;
    unsigned todoCount = 0, todoCap = 0;
    releaseChildren(todo, todoCount, todoCap);
    while (todoCount > 0) {
        SNode* node = todo[--todoCount];
        node->releaseChildren(todo, todoCount, todoCap);
        delete node;
    }
    std::free(todo);
    if (ownsNameBlock()) {
        std::free(name);
    }
}

Tree::Tree() : root(nullptr) {}

Tree::Tree(const Tree&) : root(nullptr) {}

Tree& Tree::operator=(const Tree&) {
    return *this;
}

Tree::~Tree() {
    delete root;
}

Tree::SNode* Tree::addRoot(const char* name) {
    // Cleared first so that a failed creation leaves no dangling root.
    delete std::exchange(root, nullptr);
    root = SNode::create(name);
    return root;
}

std::ostream& operator<<(std::ostream& out, Tree::SNode& node) {
    // Iterative for the same reason as the destructor: (node, next child index) pairs.
    std::vector<std::pair<Tree::SNode*, unsigned int>> stack;
    out << node.getName() << '(';
    stack.emplace_back(&node, 0);
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next == current->getNbChild()) {
            out << ')';
            stack.pop_back();
            continue;
        }
        if (next > 0) {
            out << ',';
        }
        Tree::SNode* child = current->getChild(static_cast<int>(next++));
        out << child->getName() << '(';
        stack.emplace_back(child, 0);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, Tree& tree) {
    return out << *tree.getRoot();
}
