#include "Tree.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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

// Big enough that a chunk costs one allocation per some 30,000 nodes; only the pages
// written to count, so a thread's last chunk wastes little.
constexpr std::size_t kChunkBytes = 1 << 20;

} // namespace

Tree* tree = nullptr;

Tree::SNode::SNode(const char* nodeName)
    : name_(copyName(nodeName)), children_(nullptr), count_(0), bits_(kHeap) {}

Tree::SNode::SNode(char* nameInBlock, NameInBlock)
    : name_(nameInBlock), children_(nullptr), count_(0), bits_(kHeap) {}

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
    const std::uint32_t count = count_;
    if (bits_ & kInline) {
        // A block from an Arena cannot grow in place: point at its nodes instead, which
        // stay where they are, so no SNode* handed out before moves.
        std::uint32_t grown = count * 2 > kCapacity ? kCapacity : count * 2;
        auto** slots = static_cast<SNode**>(allocOrThrow(grown * sizeof(SNode*)));
        for (std::uint32_t i = 0; i < count; ++i) {
            slots[i] = static_cast<SNode*>(children_) + i;
        }
        children_ = slots;
        bits_ = (bits_ & kHeap) | grown;
    }
    const std::uint32_t capacity = bits_ & kCapacity;
    if (count == capacity) {
        if (capacity == kCapacity) {
            throw std::bad_alloc();
        }
        std::uint32_t grown = capacity ? (capacity * 2 > kCapacity ? kCapacity : capacity * 2) : 1;
        void* block = std::realloc(children_, grown * sizeof(SNode*));
        if (!block) {
            throw std::bad_alloc();
        }
        children_ = block;
        bits_ = (bits_ & kHeap) | grown;
    }
    // Created before it is counted: a child whose creation fails is not appended.
    SNode* child = create(childName);
    static_cast<SNode**>(children_)[count] = child;
    count_ = count + 1;
    return child;
}

// Moves this node's children to the end of the work list, last child first so that
// popping visits them in index order, and frees what holds them unless an Arena does.
void Tree::SNode::releaseChildren(std::vector<SNode*>& todo) {
    for (std::uint32_t i = count_; i-- > 0;) {
        todo.push_back(getChild(static_cast<int>(i)));
    }
    if (!(bits_ & kInline)) {
        std::free(children_);
    }
    children_ = nullptr;
    count_ = 0;
    bits_ &= kHeap;
}

Tree::SNode::~SNode() {
    deleteBelow();
    if (ownsNameBlock()) {
        std::free(name_);
    }
}

void Tree::SNode::takeChildrenOf(SNode& donor) {
    if (&donor == this) {
        return;
    }
    deleteBelow();
    children_ = donor.children_;
    count_ = donor.count_;
    bits_ = (bits_ & kHeap) | (donor.bits_ & ~kHeap);
    donor.children_ = nullptr;
    donor.count_ = 0;
    donor.bits_ &= kHeap;
}

void Tree::SNode::deleteBelow() {
    // A recursive delete would overflow the stack on a deep tree, so descendants are
    // unlinked into a work list and deleted childless, depth-first, lower indexes first.
    // Nodes of an Arena go with their Arena; only their pointer arrays are freed here.
    std::vector<SNode*> todo;
    releaseChildren(todo);
    while (!todo.empty()) {
        SNode* node = todo.back();
        todo.pop_back();
        node->releaseChildren(todo);
        if (node->bits_ & kHeap) {
            delete node;
        }
    }
}

void* Tree::Arena::take(std::size_t bytes, std::size_t align) {
    auto at = reinterpret_cast<std::uintptr_t>(next_);
    at = (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    if (!next_ || at + bytes > reinterpret_cast<std::uintptr_t>(end_)) {
        if (bytes > kChunkBytes / 4) {
            // A block of its own: the current chunk keeps serving the small ones.
            void* own = allocOrThrow(bytes);
            chunks_.push_back(own);
            return own;
        }
        chunks_.reserve(chunks_.size() + 1);
        char* chunk = static_cast<char*>(allocOrThrow(kChunkBytes));
        chunks_.push_back(chunk);
        next_ = chunk;
        end_ = chunk + kChunkBytes;
        at = reinterpret_cast<std::uintptr_t>(next_);
    }
    next_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

Tree::SNode* Tree::Arena::giveChildren(SNode* parent, std::uint32_t count) {
    if (count == 0) {
        return nullptr;
    }
    if (count > SNode::kCapacity) {
        throw std::bad_alloc();
    }
    auto* block = static_cast<SNode*>(take(count * sizeof(SNode), alignof(SNode)));
    parent->children_ = block;
    parent->count_ = count;
    parent->bits_ = (parent->bits_ & SNode::kHeap) | SNode::kInline;
    return block;
}

void Tree::Arena::nameChild(SNode* child, const char* name, std::size_t length) {
    char* copy = static_cast<char*>(take(length + 1, 1));
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    SNode* node = ::new (child) SNode();
    node->weight = 0;
    node->name_ = copy;
    node->children_ = nullptr;
    node->count_ = 0;
    node->bits_ = 0;
}

Tree::Arena::~Arena() {
    for (void* chunk : chunks_) {
        std::free(chunk);
    }
}

Tree::Tree() : root(nullptr) {}

Tree::~Tree() {
    delete root;
    dropArenas();
}

Tree::Arena* Tree::newArena() {
    Arena* arena = new Arena();
    std::lock_guard<std::mutex> lock(arenasMutex_);
    arenas_.push_back(arena);
    return arena;
}

void Tree::dropArenas() {
    std::lock_guard<std::mutex> lock(arenasMutex_);
    for (Arena* arena : arenas_) {
        delete arena;
    }
    arenas_.clear();
}

Tree::SNode* Tree::addRoot(const char* name) {
    // Cleared first so that a failed creation leaves no dangling root. The old root's
    // Arena nodes can only be reached from it, so its Arenas go with it.
    delete std::exchange(root, nullptr);
    dropArenas();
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
