/*
 * Hands the reader's finished tree to the global pointer, or folds its error into one line.
 */
#include "import_start.h"

#include <utility>

#include "quoted.h"

std::string ImportRoot(const std::string& file, const ScanOptions& options, ImportedKinds* kinds) {
    ImportResult result = ImportExport(file, options);
    if (!result.tree) {
        const std::string name = file == "-" ? std::string("standard input") : Quoted(file);
        return name + ": " + result.error + "\n";
    }
    // The global is switched first, so it never points at a deleted tree.
    delete std::exchange(tree, result.tree.release());
    *kinds = std::move(result.kinds);
    return {};
}
