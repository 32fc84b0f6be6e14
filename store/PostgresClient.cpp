#include "PostgresClient.h"

#include <dlfcn.h>

namespace {

struct Loaded {
    PostgresClient client{};
    std::string failure;  // An empty failure means that every function was found.
};

Loaded Load()
{
    Loaded loaded;
    // The library's soname, so that only the version this program was built against is taken.
    void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        loaded.failure = error ? error : "libpq.so.5 cannot be loaded";
        return loaded;
    }
#define QUILLMERE_POSTGRES_RESOLVE(name)                                                                                         \
    loaded.client.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                                           \
    if (!loaded.client.name && loaded.failure.empty())                                                                           \
        loaded.failure = "libpq.so.5 lacks " #name;
    QUILLMERE_POSTGRES_FUNCTIONS(QUILLMERE_POSTGRES_RESOLVE)
#undef QUILLMERE_POSTGRES_RESOLVE
    return loaded;  // The library stays loaded for the rest of the process.
}

}  // namespace

const PostgresClient* LoadPostgresClient(std::string* reason)
{
    static const Loaded loaded = Load();
    if (!loaded.failure.empty()) {
        if (reason)
            *reason = loaded.failure;
        return nullptr;
    }
    return &loaded.client;
}
