#pragma once

#include "messages/message.h"
#include "messages/player_texts.h"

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
    // Why it is not there, in words of the table; none while all is found.
    const std::optional<messages::Message> &failure() const { return failure_; }

private:
    void *symbol(const char *name);

    std::string soname_;
    void *handle_ = nullptr;
    std::optional<messages::Message> failure_;
};

// A struct TABLE of the functions that LIST names, each named once: LIST(F)
// gives F(name) for each, and the member is named and typed as the
// library's function. TABLE::fill(library) finds them all.
#define SLOGOFON_LIBRARY_TABLE(TABLE, LIST)                                                             \
    struct TABLE {                                                                                      \
        LIST(SLOGOFON_TABLE_MEMBER)                                                                     \
        bool fill(::playback::LoadedLibrary &library) { return LIST(SLOGOFON_TABLE_FIND) true; }        \
    }
// `name` is a member's name, not an expression to parenthesise.
#define SLOGOFON_TABLE_MEMBER(name) decltype(&::name) name; // NOLINT(bugprone-macro-parentheses)
#define SLOGOFON_TABLE_FIND(name) library.find(#name, name) &&

// A library's table of functions (SLOGOFON_LIBRARY_TABLE), or why it could
// not be filled.
template <typename Table> class LoadedTable {
public:
    // `then(table)` runs once the table is filled.
    template <typename Then = void (*)(const Table &)>
    explicit LoadedTable(const char *soname, Then then = [](const Table &) {})
    {
        LoadedLibrary library(soname);
        Table table{};
        if (table.fill(library)) {
            then(table);
            table_ = table;
        } else {
            failure_ = library.failure();
        }
    }
    // Null when it could not be filled, and why in failure().
    const Table *get() const { return table_ ? &*table_ : nullptr; }
    messages::Message failure() const
    {
        return failure_.value_or(messages::Message(messages::player::unknownErrorCode));
    }

private:
    std::optional<Table> table_;
    std::optional<messages::Message> failure_;
};

} // namespace playback
