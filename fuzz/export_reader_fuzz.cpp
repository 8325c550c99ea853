// The export reader on any bytes, plain or gzip-compressed: it must never crash or hang,
// and it gives either a tree whose folders weigh the sum of their entries, or no tree and
// one line that says where ("line L, byte B: ...").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "export_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) {
        return 0;
    }
    if (size != 0) {
        std::fwrite(data, 1, size, file);
    }
    std::rewind(file);
    ScanOptions options;
    options.linksOnce = size % 2 == 1;
    ImportResult result = ReadExport(file, options);
    std::fclose(file);
    if (!result.tree) {
        FUZZ_CHECK(result.error.rfind("line ", 0) == 0, "a message without its place");
        FUZZ_CHECK(result.error.find('\n') == std::string::npos, "a message of one line");
        return 0;
    }
    FUZZ_CHECK(result.error.empty(), "an error beside a tree");
    std::vector<Tree::SNode*> todo{result.tree->getRoot()};
    while (!todo.empty()) {
        Tree::SNode* node = todo.back();
        todo.pop_back();
        FUZZ_CHECK(node->weight >= 0, "a negative weight");
        if (node->getNbChild() != 0) {
            double sum = 0;
            for (unsigned i = 0; i < node->getNbChild(); ++i) {
                sum += node->getChild(static_cast<int>(i))->weight;
                todo.push_back(node->getChild(static_cast<int>(i)));
            }
            FUZZ_CHECK(node->weight == sum, "a folder that is not the sum of its entries");
        }
    }
    return 0;
}
