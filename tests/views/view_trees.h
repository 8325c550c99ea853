// Trees for the layout tests, weighed as the start-up weighs them (every node with
// children weighs the sum of its children), and a fixture that hands one to the views.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "Tree.h"

// Entries separated by ",": a leaf "name:weight", a node with children "name(entries)",
// e.g. "img(i1:60),log:10". The top-level entries are the children of a root named
// "root"; an empty text gives a root without children.
std::unique_ptr<Tree> makeTree(const std::string& text);

// A root above `levels` nodes named n1, n2, ..., each the only child of the one above;
// the deepest is a leaf weighing 1.
std::unique_ptr<Tree> makeChain(int levels);

// `nodes` nodes in all, of mixed shape: long and short branches, wide and narrow nodes,
// leaves weighing 0, a few bytes or up to 2^53.
std::unique_ptr<Tree> makeRandomTree(unsigned seed, int nodes);

// The name zone `k` of the table passes on to a click.
std::string zoneName(int k);

// Every recorded primitive argument and every zone edge is finite.
testing::AssertionResult allFinite();

// Each test starts with an empty zone table and an empty record; `use` makes the
// global `tree` point at the test's tree for as long as the test runs.
class ViewTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void use(std::unique_ptr<Tree> t);

  private:
    std::unique_ptr<Tree> owned;
};

template <class Param>
class ViewTestWithParam : public ViewTest, public testing::WithParamInterface<Param> {};
