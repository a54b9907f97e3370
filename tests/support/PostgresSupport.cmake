# A PostgreSQL server of a test's own and a delaying proxy in front of it, for
# the store's tests and benchmarks (Debian postgresql, libpq-dev).
find_package(PostgreSQL REQUIRED)
find_package(Threads REQUIRED)
add_library(velkora_postgres_support STATIC PostgresServer.cpp PostgresServer.h DelayProxy.cpp DelayProxy.h)
target_include_directories(velkora_postgres_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velkora_postgres_support PUBLIC Qt6::Core PostgreSQL::PostgreSQL Threads::Threads)

# Starts a server and holds it until standard input closes: how a server ends with its owner.
add_executable(pg_server_holder pg_server_holder.cpp)
target_link_libraries(pg_server_holder PRIVATE velkora_postgres_support)

velkora_add_test(NAME tst_PostgresServer SOURCES tst_PostgresServer.cpp LIBS velkora_postgres_support)
add_dependencies(tst_PostgresServer pg_server_holder)
