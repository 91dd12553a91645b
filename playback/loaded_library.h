#pragma once

#include <optional>
#include <string>

namespace playback {

// A shared library opened at run time rather than linked, so that start-up
// does not pay for it; never closed, since threads of it may outlive any
// owner here.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char *soname);

    // Sets `function` to the library's `name`; false, and why in failure(),
    // when the library or the name is missing.
    template <typename Function> bool find(const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }
    const std::string &failure() const { return failure_; }

private:
    void *symbol(const char *name);

    std::string soname_;
    void *handle_ = nullptr;
    std::string failure_;
};

// A library's table of functions (SdlLibrary, PulseLibrary), or why it
// could not be filled.
template <typename Table> class LoadedTable {
public:
    // `fill(library, table)` finds each of the table's functions.
    template <typename Fill> LoadedTable(const char *soname, Fill fill)
    {
        LoadedLibrary library(soname);
        Table table{};
        if (fill(library, table))
            table_ = table;
        else
            failure_ = library.failure();
    }
    // Null, and why in `reason`, when it could not be filled.
    const Table *get(std::string &reason) const
    {
        if (!table_)
            reason = failure_;
        return table_ ? &*table_ : nullptr;
    }

private:
    std::optional<Table> table_;
    std::string failure_;
};

} // namespace playback
