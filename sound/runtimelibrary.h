#pragma once

#include <dlfcn.h>
#include <memory>
#include <mutex>

// A table of the functions a library loaded at run time offers, for a library the game needs on
// some desktops only. LIST(F) names each function as F(name); the header declaring them gives
// their types. load##Table() opens the library and returns the table, or nullptr where the
// library or one of the functions is missing. The outputs that use the library share the table,
// and the library is closed again when the last of them is gone: a desktop where its server
// cannot be reached keeps nothing of it, nor of the libraries it brought.
#define GARUTORAN_RUNTIME_ENTRY(name) decltype(&::name) name = nullptr;
#define GARUTORAN_RUNTIME_LOOKUP(name)                                                             \
    functions->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                   \
    found = found && functions->name;
#define GARUTORAN_RUNTIME_LIBRARY(Table, soname, LIST)                                             \
    struct Table {                                                                                 \
        LIST(GARUTORAN_RUNTIME_ENTRY)                                                              \
    };                                                                                             \
    std::shared_ptr<const Table> load##Table() {                                                   \
        static std::mutex loading;                                                                 \
        static std::weak_ptr<const Table> loaded;                                                  \
        const std::lock_guard<std::mutex> locked(loading);                                         \
        if (std::shared_ptr<const Table> library = loaded.lock())                                  \
            return library;                                                                        \
        void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);                                      \
        if (!handle)                                                                               \
            return nullptr;                                                                        \
        std::shared_ptr<Table> functions(new Table, [handle](Table *table) {                       \
            delete table;                                                                          \
            dlclose(handle);                                                                       \
        });                                                                                        \
        bool found = true;                                                                         \
        LIST(GARUTORAN_RUNTIME_LOOKUP)                                                             \
        if (!found)                                                                                \
            return nullptr;                                                                        \
        loaded = functions;                                                                        \
        return functions;                                                                          \
    }

// The library's table with a call made when the library is loaded and another before it is
// closed, shared the same way: for a library that keeps a state of its own while it is loaded.
template <class Table>
std::shared_ptr<const Table> loadWithSetUp(std::shared_ptr<const Table> (*load)(),
                                           void (*setUp)(const Table &),
                                           void (*tearDown)(const Table &)) {
    static std::mutex settingUp;
    static std::weak_ptr<const Table> setUpAlready;
    const std::lock_guard<std::mutex> locked(settingUp);
    if (std::shared_ptr<const Table> table = setUpAlready.lock())
        return table;
    std::shared_ptr<const Table> library = load();
    if (!library)
        return nullptr;
    if (setUp)
        setUp(*library);
    std::shared_ptr<const Table> table(library.get(), [library, tearDown](const Table *) mutable {
        if (tearDown)
            tearDown(*library);
        library.reset();
    });
    setUpAlready = table;
    return table;
}
