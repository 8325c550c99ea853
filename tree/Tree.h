// The in-memory tree: a Tree owns one root SNode, every SNode owns its children.
// A node carries a name (bytes, copied, never changed) and a weight the caller writes.
// Children are only ever appended, so an index stays valid for the parent's life.
// Deletion and the text form work at any depth: neither recurses on the call stack.
#pragma once

#include <cstddef>
#include <ostream>

class Tree {
  public:
    class SNode {
      public:
        double weight; // written and read directly by the users; not set by the constructor

        explicit SNode(const char* name);
        ~SNode();
        SNode(const SNode&) = delete;
        SNode& operator=(const SNode&) = delete;
        // Nodes live in malloc'd blocks: the tree's own nodes share theirs with the name.
        static void* operator new(std::size_t size);
        static void operator delete(void* block);

        // Appends a new childless node named `name` after the last child.
        SNode* addChild(const char* name);
        // No bounds test: i must lie in [0, getNbChild()).
        SNode* getChild(int i) { return slots()[i]; }
        unsigned int getNbChild() const { return children ? children->count : 0; }
        // Owned by the node, valid as long as it lives.
        const char* getName() const { return name; }

      private:
        friend class Tree;
        // Kept small on purpose: one node per file of the disk lives until the program ends.
        // `children` is one block, a {count, capacity} header and then the pointers, or
        // null for a leaf.
        struct ChildHeader {
            unsigned int count;
            unsigned int capacity;
        };
        char* name;
        ChildHeader* children;

        SNode** slots() const { return reinterpret_cast<SNode**>(children + 1); }

        // A node and its name in one block, the name right after the node: one allocation
        // per entry of the disk instead of two.
        static SNode* create(const char* name);
        struct NameInBlock {};
        SNode(char* nameInBlock, NameInBlock);
        bool ownsNameBlock() const { return name != reinterpret_cast<const char*>(this + 1); }

        void releaseChildren(SNode**& todo, unsigned& todoCount, unsigned& todoCap);
    };

    Tree();
    // A copy starts without a root, and assignment leaves the target as it was:
    // nodes have exactly one owner.
    Tree(const Tree& other);
    Tree& operator=(const Tree& other);
    ~Tree();

    // Deletes the current root with its subtree, then makes a new childless root.
    SNode* addRoot(const char* name);
    SNode* getRoot() { return root; }

  private:
    SNode* root;
};

// Text form: name "(" children separated by "," ")", names written as they are.
std::ostream& operator<<(std::ostream& out, Tree::SNode& node);
// The tree must have a root.
std::ostream& operator<<(std::ostream& out, Tree& tree);

// The one tree of the program: null until the start-up scan publishes it (ScanRoot), then
// valid until the program ends. Written only by the start-up, on the main thread, before
// any reader runs; the views and the click lookup only read it.
extern Tree* tree;
