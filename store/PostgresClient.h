// The PostgreSQL client library is loaded when a server roster first needs it. A program that
// links it maps it and the twenty libraries it needs at every start, which costs a roster file's
// start about 6 MB and 4 ms for nothing.
#pragma once

#include <libpq-fe.h>

#include <string>

// Every function of the library that the server roster calls.
#define QUILLMERE_POSTGRES_FUNCTIONS(X)                                                                                          \
    X(PQclear)                                                                                                                   \
    X(PQcmdTuples)                                                                                                               \
    X(PQconnectdbParams)                                                                                                         \
    X(PQconninfoFree)                                                                                                            \
    X(PQconninfoParse)                                                                                                           \
    X(PQconsumeInput)                                                                                                            \
    X(PQerrorMessage)                                                                                                            \
    X(PQexec)                                                                                                                    \
    X(PQexecParams)                                                                                                              \
    X(PQfinish)                                                                                                                  \
    X(PQfreemem)                                                                                                                 \
    X(PQgetCopyData)                                                                                                             \
    X(PQgetResult)                                                                                                               \
    X(PQgetisnull)                                                                                                               \
    X(PQgetlength)                                                                                                               \
    X(PQgetvalue)                                                                                                                \
    X(PQnfields)                                                                                                                 \
    X(PQnotifies)                                                                                                                \
    X(PQntuples)                                                                                                                 \
    X(PQputCopyData)                                                                                                             \
    X(PQputCopyEnd)                                                                                                              \
    X(PQresultErrorField)                                                                                                        \
    X(PQresultErrorMessage)                                                                                                      \
    X(PQresultStatus)                                                                                                            \
    X(PQsendQuery)                                                                                                               \
    X(PQsetNoticeProcessor)                                                                                                      \
    X(PQsocket)                                                                                                                  \
    X(PQstatus)

// A table of function pointers, one for each name in the list above, each member named like its
// function, so that a call reads client->PQexec(...). LoadPostgresClient fills one table for the
// whole process and hands out a pointer to it as const. A name that the library lacks makes the
// whole load fail, not just the calls to that function, so a caller tests the returned pointer
// once and may then use every member without a test of its own. The library is not unloaded after
// a successful load, so the pointers stay usable while the process runs.
struct PostgresClient {
// The type comes from the declaration in libpq-fe.h, so a call through the member is checked like
// a direct one: void PQclear(PGresult*) gives a member of type void (*)(PGresult*). decltype does
// not evaluate its operand, so naming the function here does not make the program link against the
// library. The leading :: is needed because the member has the same name as the function it points
// to.
#define QUILLMERE_POSTGRES_POINTER(name) decltype(&::name) name;
    // Load expands the same list with a macro that looks up each name with dlsym, so a name added
    // to the list gains its member and its lookup together. The order of the names does not
    // matter, since each pointer is assigned by name. A function left out of the list has no
    // member, and a call to it through the table does not compile. The macro ends in its own
    // semicolon, so none follows here.
    QUILLMERE_POSTGRES_FUNCTIONS(QUILLMERE_POSTGRES_POINTER)
#undef QUILLMERE_POSTGRES_POINTER
};

// Loads the library on the first call, from any thread. Returns its functions, or nullptr when
// it cannot be loaded, with the loader's reason in reason.
const PostgresClient* LoadPostgresClient(std::string* reason = nullptr);
