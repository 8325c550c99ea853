// The display check on Windows: a desktop session always has one to show windows on.
#include "display.h"

std::string DisplayProblem() {
    return {};
}
