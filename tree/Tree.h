// The in-memory tree: a Tree owns one root SNode, every SNode owns its children.
// A node carries a name (bytes, copied, never changed) and a weight the caller writes.
// Children are only ever appended, so an index stays valid for the parent's life, and so
// does every SNode* handed out.
// Deletion and the text form work at any depth: neither recurses on the call stack.
//
// Two ways to build. addChild appends one node at a time, anywhere. An Arena, for the
// scan, gives a childless node all its children at once, in one block, from memory the
// tree owns: 32 bytes per node plus its name, no allocation per node. Several threads may
// build at once, each with its own Arena and on distinct parents; the tree is read only
// once they are done. Nothing else here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

class Tree {
  public:
    class Arena;

    class SNode {
      public:
        double weight; // written and read directly by the users; not set by the constructor

        explicit SNode(const char* name);
        ~SNode();
        SNode(const SNode&) = delete;
        SNode& operator=(const SNode&) = delete;
        // Nodes made one at a time live in malloc'd blocks, each with its name.
        static void* operator new(std::size_t size);
        static void operator delete(void* block);

        // Appends a new childless node named `name` after the last child.
        SNode* addChild(const char* name);
        // No bounds test: i must lie in [0, getNbChild()).
        SNode* getChild(int i) {
            return (bits_ & kInline) ? static_cast<SNode*>(children_) + i
                                     : static_cast<SNode**>(children_)[i];
        }
        unsigned int getNbChild() const { return count_; }
        // Replaces this node's children, and everything below them (freed as the
        // destructor frees it), with `donor`'s, leaving `donor` childless; for a folder
        // scanned again into a tree of its own. The moved nodes stay where they are: when
        // they came from another tree's Arena, that tree must live as long as this node.
        void takeChildrenOf(SNode& donor);
        // Owned by the node, valid as long as it lives.
        const char* getName() const { return name_; }

      private:
        friend class Tree;
        friend class Arena;
        // One node per file of the disk lives until the program ends: 32 bytes. `children_`
        // is either a block of `count_` nodes from an Arena (kInline) or a malloc'd array
        // of pointers with room for `bits_ & kCapacity`.
        static constexpr std::uint32_t kInline = 1u << 31; // children_ is a block of nodes
        static constexpr std::uint32_t kHeap = 1u << 30;   // this node is malloc'd
        static constexpr std::uint32_t kCapacity = kHeap - 1;
        char* name_;
        void* children_;
        std::uint32_t count_;
        std::uint32_t bits_;

        SNode() = default; // for Arena blocks: every field is set before use

        // A node and its name in one block, the name right after the node.
        static SNode* create(const char* name);
        struct NameInBlock {};
        SNode(char* nameInBlock, NameInBlock);
        bool ownsNameBlock() const {
            return (bits_ & kHeap) && name_ != reinterpret_cast<const char*>(this + 1);
        }
        void releaseChildren(std::vector<SNode*>& todo);
        void deleteBelow();
    };

    // A source of nodes for one building thread, owned by its tree.
    class Arena {
      public:
        // Gives the childless `parent` `count` children at once, in one block, and returns
        // the first; child i is at first + i. Each child must be named with nameChild
        // before anything else touches it or the tree. `parent` may be any node of the
        // tree, not only one of this Arena's.
        SNode* giveChildren(SNode* parent, std::uint32_t count);
        // Names a child of a block from giveChildren: `length` bytes copied, no children,
        // weight 0. Any Arena of the tree may name any child.
        void nameChild(SNode* child, const char* name, std::size_t length);

        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena();

      private:
        friend class Tree;
        Arena() = default;
        void* take(std::size_t bytes, std::size_t align);
        std::vector<void*> chunks_;
        char* next_ = nullptr;
        char* end_ = nullptr;
    };

    Tree();
    // Nodes and arenas have exactly one owner: a tree is neither copied nor moved.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree();

    // Deletes the current root with its subtree, then makes a new childless root.
    SNode* addRoot(const char* name);
    SNode* getRoot() { return root; }

    // A new Arena for one building thread; any thread may ask. It lives as long as the
    // tree, or until addRoot replaces the root.
    Arena* newArena();

  private:
    void dropArenas();
    SNode* root;
    std::mutex arenasMutex_;
    std::vector<Arena*> arenas_;
};

// Text form: name "(" children separated by "," ")", names written as they are.
std::ostream& operator<<(std::ostream& out, Tree::SNode& node);
// The tree must have a root.
std::ostream& operator<<(std::ostream& out, Tree& tree);

// The one tree of the program: null until the start-up scan publishes it (ScanRoot), then
// valid until the program ends. Written only by the start-up, on the main thread, before
// any reader runs; the views and the click lookup only read it.
extern Tree* tree;
