# A local stand-in for the exchange group's data service (J-Quants API v2),
# for the updater's tests and benchmarks, and its own test.
add_library(velkora_fakejquants STATIC
  FakeMarket.cpp FakeMarket.h FakeJQuantsApi.cpp FakeJQuantsApi.h FakeJQuants.cpp FakeJQuants.h)
target_include_directories(velkora_fakejquants PUBLIC ${PROJECT_SOURCE_DIR})
find_package(ZLIB REQUIRED)
target_link_libraries(velkora_fakejquants PUBLIC Qt6::Core Qt6::Network PRIVATE ZLIB::ZLIB)

velkora_add_test(NAME tst_FakeJQuants SOURCES tst_FakeJQuants.cpp LIBS velkora_fakejquants)

# The same as a program, to try velkora-update by hand.
add_executable(fake-jquants fake_jquants_main.cpp)
target_link_libraries(fake-jquants PRIVATE velkora_fakejquants)
