#pragma once

#include <dlfcn.h>

// A table of the functions a library loaded at run time offers, for a library the game needs on
// some desktops only. LIST(F) names each function as F(name); the header declaring them gives
// their types. load##Table() opens the library once and returns the table, or nullptr where the
// library or one of the functions is missing.
#define GARUTORAN_RUNTIME_ENTRY(name) decltype(&::name) name = nullptr;
#define GARUTORAN_RUNTIME_LOOKUP(name)                                                             \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                    \
    found = found && functions.name;
#define GARUTORAN_RUNTIME_LIBRARY(Table, soname, LIST)                                             \
    struct Table {                                                                                 \
        LIST(GARUTORAN_RUNTIME_ENTRY)                                                              \
    };                                                                                             \
    const Table *load##Table() {                                                                   \
        static const Table *library = []() -> const Table * {                                      \
            void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);                                  \
            if (!handle)                                                                           \
                return nullptr;                                                                    \
            static Table functions;                                                                \
            bool found = true;                                                                     \
            LIST(GARUTORAN_RUNTIME_LOOKUP)                                                         \
            return found ? &functions : nullptr;                                                   \
        }();                                                                                       \
        return library;                                                                            \
    }
